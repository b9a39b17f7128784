#include "engine/loudnessprobe.h"

#include "input/inputkind.h"
#include "loudness/wavloudness.h"
#include "media/medialoudness.h"
#include "util/nativenames.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

QString TLoudnessProbe::MeasureLine(const QString& fileName, const std::atomic<bool>* cancel)
{
    // Read as the encoder reads it: by its own WAV reader, or decoded with FFmpeg.
    const std::string name = FileNameToBytes(fileName).toStdString();
    const WavLoudness measured = ReadAsWav(name) ? MeasureWavFile(name, cancel) : MeasureMediaFile(fileName, cancel);
    if (!measured.error.empty())
        return tr("Loudness: cannot be measured");
    const double lkfs = measured.reading.lkfs;
    if (measured.reading.silent)
        return tr("Loudness: silent, dialogue level %1").arg(DialnormForLoudness(lkfs));
    return tr("Loudness: %1 LKFS, dialogue level %2")
        .arg(QString::number(std::round(lkfs * 10) / 10 + 0.0, 'f', 1))
        .arg(DialnormForLoudness(lkfs));
}

TLoudnessProbe::TLoudnessProbe(QObject* parent)
    : QObject(parent), m_watcher(new QFutureWatcher<QString>(this))
{
    connect(m_watcher, &QFutureWatcher<QString>::finished, this, &TLoudnessProbe::Finished);
}

TLoudnessProbe::~TLoudnessProbe()
{
    // The measurement in flight ends soon without anyone to tell.
    if (m_cancel)
        *m_cancel = true;
}

QString TLoudnessProbe::HintLine(const QString& fileName)
{
    const QFileInfo info(fileName);
    const auto known = m_known.constFind(fileName);
    if (known != m_known.cend() && known->size == info.size() && known->modified == info.lastModified())
        return known->line;
    if (m_running != fileName)
        Start(fileName);
    return tr("Loudness: measuring...");
}

void TLoudnessProbe::Start(const QString& fileName)
{
    if (m_cancel)
        *m_cancel = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_running = fileName;
    m_watcher->setFuture(QtConcurrent::run([fileName, cancel = m_cancel] {
        return MeasureLine(fileName, cancel.get());
    }));
}

void TLoudnessProbe::Finished()
{
    // A measurement another file replaced has been cancelled: its result is not the file's.
    if (m_running.isEmpty() || !m_watcher->future().isValid() || m_cancel->load())
        return;
    const QFileInfo info(m_running);
    m_known.insert(m_running, {info.size(), info.lastModified(), m_watcher->result()});
    const QString fileName = std::exchange(m_running, QString());
    m_cancel.reset();
    emit Measured(fileName);
}
