#include "engine/filefactscache.h"

TFileFactsCache::TFileFactsCache(THintReader::ReadFunction read, QObject* parent)
    : QObject(parent), m_reader(new THintReader(std::move(read), this, THintReader::TDelivery::Every))
{
    connect(m_reader, &THintReader::Ready, this, [this](const QString& fileName, const TFileFacts& facts) {
        m_reading.remove(fileName);
        Store(fileName, facts);
    });
}

std::optional<TFileFacts> TFileFactsCache::Find(const QString& fileName) const
{
    const auto found = m_known.constFind(fileName);
    if (found == m_known.constEnd())
        return std::nullopt;
    return *found;
}

void TFileFactsCache::Store(const QString& fileName, const TFileFacts& facts)
{
    m_known.insert(fileName, facts);
    emit Known(fileName);
}

void TFileFactsCache::Request(const QString& fileName)
{
    if (m_known.contains(fileName) || m_reading.contains(fileName))
        return;
    m_reading.insert(fileName);
    m_reader->Read(fileName);
}
