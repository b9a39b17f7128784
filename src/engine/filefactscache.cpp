#include "engine/filefactscache.h"

TFileFactsCache::TFileFactsCache(THintReader::ReadFunction read, QObject* parent)
    : QObject(parent), m_reader(new THintReader(std::move(read), this, THintReader::TDelivery::Every))
{
    connect(m_reader, &THintReader::Ready, this, [this](const QString& fileName, const TFileFacts& facts) {
        m_reading.remove(fileName);
        Store(fileName, facts);
        if (fileName == m_readingWanted) {
            m_readingWanted.clear();
            ReadNextWanted();
        }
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
    m_wanted.removeAll(fileName);
    Read(fileName);
}

void TFileFactsCache::Want(const QStringList& fileNames)
{
    for (const QString& fileName : fileNames)
        if (!m_wanted.contains(fileName) && !m_reading.contains(fileName))
            m_wanted << fileName;
    if (m_readingWanted.isEmpty())
        ReadNextWanted();
}

void TFileFactsCache::Read(const QString& fileName)
{
    m_reading.insert(fileName);
    m_reader->Read(fileName);
}

void TFileFactsCache::ReadNextWanted()
{
    if (m_wanted.isEmpty())
        return;
    m_readingWanted = m_wanted.takeFirst();
    Read(m_readingWanted);
}
