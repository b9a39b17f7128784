#pragma once
#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// Measures listed files' loudness off the GUI thread (WAV and every kind FFmpeg decodes) for the list's hint, one file at a time,
// and remembers each result while the file stays as it was.
class TLoudnessProbe : public QObject
{
    Q_OBJECT

public:
    explicit TLoudnessProbe(QObject* parent = nullptr);
    ~TLoudnessProbe() override;

    // The hint's line for the file: "Loudness: -18.3 LKFS, dialogue level 18" when known,
    // else "Loudness: measuring..." and the measurement starts (a file asked for before
    // the last one is done takes its place).
    QString HintLine(const QString& fileName);

    // Measures on the calling thread: "Loudness: -18.3 LKFS, dialogue level 18",
    // "Loudness: silent, dialogue level 31" or "Loudness: cannot be measured".
    static QString MeasureLine(const QString& fileName, const std::atomic<bool>* cancel = nullptr);

signals:
    // The file's line is known now.
    void Measured(const QString& fileName);

private:
    struct Known
    {
        qint64 size = -1;
        QDateTime modified;
        QString line;
    };
    void Start(const QString& fileName);
    void Finished();

    QHash<QString, Known> m_known;
    QString m_running;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QFutureWatcher<QString>* m_watcher = nullptr;
};

