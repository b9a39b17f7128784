#include "engine/channelcounts.h"

#include <algorithm>

TChannelCounts::TChannelCounts(THintReader::ReadFunction read, QObject* parent)
    : QObject(parent), m_read(read), m_reader(new THintReader(std::move(read), this))
{
    connect(m_reader, &THintReader::Ready, this, &TChannelCounts::Ready);
}

void TChannelCounts::SetReadFunction(THintReader::ReadFunction read)
{
    m_read = read;
    m_reader->SetReadFunction(std::move(read));
}

int TChannelCounts::ChannelsOf(const TFileFacts& facts)
{
    if (!facts.Encodable())
        return 0;
    if (facts.wav)
        return facts.wav->Channels();
    return facts.media ? std::max(0, facts.media->channels) : 0;
}

void TChannelCounts::Want(const QStringList& files)
{
    for (const QString& file : files)
        if (!m_waiting.contains(file))
            m_waiting << file;
    if (m_reading.isEmpty())
        ReadNext();
}

std::optional<int> TChannelCounts::Known(const QString& file) const
{
    const auto found = m_known.constFind(file);
    return found == m_known.cend() ? std::nullopt : std::optional<int>(*found);
}

int TChannelCounts::ReadNow(const QString& file)
{
    if (const std::optional<int> known = Known(file))
        return *known;
    const int channels = ChannelsOf(m_read(file));
    m_known.insert(file, channels);
    m_waiting.removeAll(file);
    emit Read(file);
    return channels;
}

void TChannelCounts::ReadNext()
{
    m_reading = m_waiting.isEmpty() ? QString() : m_waiting.takeFirst();
    if (!m_reading.isEmpty())
        m_reader->Read(m_reading);
}

void TChannelCounts::Ready(const QString& file, const TFileFacts& facts)
{
    if (file != m_reading)
        return;
    m_known.insert(file, ChannelsOf(facts));
    emit Read(file);
    ReadNext();
}
