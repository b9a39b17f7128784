#include "engine/hintreader.h"

#include <mutex>
#include <system_error>
#include <thread>

// What a reading thread shares with the reader: the reader itself, until it goes. A thread
// still blocked in its read when the reader goes finds it gone and tells no one.
struct THintReader::Mailbox {
    std::mutex mutex;
    THintReader* reader = nullptr;
};

THintReader::THintReader(ReadFunction read, QObject* parent, TDelivery delivery)
    : QObject(parent), m_read(std::move(read)), m_delivery(delivery), m_mailbox(std::make_shared<Mailbox>())
{
    qRegisterMetaType<TFileFacts>();
    m_mailbox->reader = this;
}

THintReader::~THintReader()
{
    const std::lock_guard lock(m_mailbox->mutex);
    m_mailbox->reader = nullptr;
}

void THintReader::Read(const QString& fileName)
{
    const quint64 request = ++m_lastRequest;
    // Detached: a thread pool would make the program wait for a hung read when it ends.
    try {
        std::thread([mailbox = m_mailbox, read = m_read, request, fileName] {
            const TFileFacts facts = read(fileName);
            const std::lock_guard lock(mailbox->mutex);
            // Posted while the reader is known to live; should it go before the event is
            // handled, the event goes with it.
            if (THintReader* reader = mailbox->reader)
                QMetaObject::invokeMethod(reader, [reader, request, fileName, facts] {
                    reader->Deliver(request, fileName, facts);
                }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the system is out of them): the file goes unread.
        TFileFacts unread;
        unread.problem.kind = THintProblem::Unreadable;
        QMetaObject::invokeMethod(this, [this, request, fileName, unread] { Deliver(request, fileName, unread); },
                                  Qt::QueuedConnection);
    }
}

void THintReader::Deliver(quint64 request, const QString& fileName, const TFileFacts& facts)
{
    if (request == m_lastRequest || m_delivery == TDelivery::Every)
        emit Ready(fileName, facts);
}
