// The cache of file facts: files wanted in the background are read one after another, a file
// asked for is read at once ahead of them, and a file wanted again is read anew.
#include "engine/filefactscache.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace {

// A read function that records the order of its reads and holds each named file until let go.
struct Reads
{
    QMutex mutex;
    QStringList started;
    QSemaphore held;
    QStringList holds;

    THintReader::ReadFunction Function()
    {
        return [this](const QString& name) {
            {
                const QMutexLocker lock(&mutex);
                started << name;
            }
            if (holds.contains(name))
                held.acquire();
            TFileFacts facts;
            facts.problem.kind = THintProblem::Unreadable;
            return facts;
        };
    }
    QStringList Started()
    {
        const QMutexLocker lock(&mutex);
        return started;
    }
};

} // namespace

class TestFileFactsCache : public QObject
{
    Q_OBJECT

private slots:
    void wantedFilesAreReadOneAfterAnother()
    {
        Reads reads;
        reads.holds = {"a"};
        TFileFactsCache cache(reads.Function());
        QSignalSpy known(&cache, &TFileFactsCache::Known);
        cache.Want({"a", "b", "c"});
        QTRY_COMPARE(reads.Started(), QStringList{"a"});
        // The batch's file does not wait behind the background's.
        cache.Request("c");
        QTRY_COMPARE(reads.Started(), (QStringList{"a", "c"}));
        QTRY_VERIFY(cache.Find("c").has_value());
        QTest::qWait(50);
        QCOMPARE(reads.Started(), (QStringList{"a", "c"})); // b still waits for a
        reads.held.release();
        QTRY_COMPARE(known.count(), 3);
        QCOMPARE(reads.Started(), (QStringList{"a", "c", "b"}));
        QVERIFY(cache.Find("a") && cache.Find("b"));
    }

    void aFileIsReadAnewOnlyWhenWantedAgain()
    {
        Reads reads;
        TFileFactsCache cache(reads.Function());
        QSignalSpy known(&cache, &TFileFactsCache::Known);
        cache.Request("a");
        QTRY_COMPARE(known.count(), 1);
        cache.Request("a"); // known: no second read
        cache.Store("b", TFileFacts{}); // read elsewhere
        cache.Request("b");
        QTest::qWait(50);
        QCOMPARE(reads.Started(), QStringList{"a"});
        cache.Want({"a"}); // listed again: it may have changed
        QTRY_COMPARE(reads.Started(), (QStringList{"a", "a"}));
    }
};

QTEST_GUILESS_MAIN(TestFileFactsCache)
#include "tst_filefactscache.moc"
