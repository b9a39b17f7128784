#pragma once
#include "media/filefacts.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Reads the list's hint off the GUI thread: each file on a thread of its own, which is left
// behind when the read hangs (a pipe, a network mount that stopped answering), so the window
// and later reads go on. Only the file asked for last is told of; a stale result is dropped
// (unless every read is wanted).
class THintReader : public QObject
{
    Q_OBJECT

public:
    using ReadFunction = std::function<TFileFacts(const QString& fileName)>;
    enum class TDelivery { LastOnly, Every };

    explicit THintReader(ReadFunction read = ReadFileFacts, QObject* parent = nullptr,
                         TDelivery delivery = TDelivery::LastOnly);
    ~THintReader() override;

    // Starts reading the file; an earlier read that has not ended is no longer wanted.
    void Read(const QString& fileName);
    void SetReadFunction(ReadFunction read) { m_read = std::move(read); }

signals:
    void Ready(const QString& fileName, const TFileFacts& facts);

private:
    struct Mailbox;
    void Deliver(quint64 request, const QString& fileName, const TFileFacts& facts);

    ReadFunction m_read;
    TDelivery m_delivery;
    std::shared_ptr<Mailbox> m_mailbox;
    quint64 m_lastRequest = 0;
};
