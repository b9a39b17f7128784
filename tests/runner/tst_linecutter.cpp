/*
 * Checks how TLineCutter turns a stream of byte chunks into lines, without any process. Chunks go
 * in through Feed, which calls a sink for each piece it finds, and Finish delivers what is left at
 * the end of the stream. The same bytes are cut at different places between the chunks, because
 * state such as a CR just seen or an unfinished line has to carry over from one Feed to the next.
 * Other tests cover the cap on the line length and a sink that asks to stop.
 */
#include "engine/linecutter.h"

#include <QTest>

using Chunks = QList<QByteArray>;

namespace {

// "=text" for an entire line, "+text" for a beginning of line: short and readable in a failure.
QByteArray Show(const QByteArray& line, TOutputType type)
{
    return (type == TOutputType::otEntireLine ? "=" : "+") + line;
}

// The sink returns true, so Feed goes through every chunk to its end. Finish gives an unfinished
// line once more, which is why the single chunk "abc" yields "+abc" twice: once from Feed, once
// from Finish.
QList<QByteArray> Cut(const Chunks& chunks, qsizetype maxLine = TLineCutter::kMaxLine)
{
    QList<QByteArray> out;
    const auto sink = [&](const QByteArray& line, TOutputType type) {
        out.append(Show(line, type));
        return true;
    };
    TLineCutter cutter(maxLine);
    for (const QByteArray& chunk : chunks)
        cutter.Feed(chunk, sink);
    cutter.Finish(sink);
    return out;
}

} // namespace

class TestLineCutter : public QObject
{
    Q_OBJECT
private slots:
    void cutting_data();
    void cutting();
    void cappedLines_data();
    void cappedLines();
    void oneMebibyteCap();
    void stoppingDropsTheRestOfTheChunk();
};

void TestLineCutter::cutting_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");

    using L = QList<QByteArray>;
    QTest::newRow("LF, CR and CR LF each end a line")
        << Chunks{"a\nb\rc\r\nd\n"} << L{"=a", "=b", "=c", "=d"};
    // The line is delivered at the CR without waiting for what follows, so an LF at the start of
    // the next chunk must be swallowed. Only a second LF, as in the next row, makes an empty line.
    QTest::newRow("CR LF split across reads") << Chunks{"abc\r", "\ndef\n"} << L{"=abc", "=def"};
    QTest::newRow("CR LF split, then a second LF") << Chunks{"a\r", "\n\n"} << L{"=a", "="};
    QTest::newRow("LF CR is two breaks") << Chunks{"a\n\rb\n"} << L{"=a", "=", "=b"};
    QTest::newRow("CR CR is two breaks") << Chunks{"a\r\rb\r"} << L{"=a", "=", "=b"};
    QTest::newRow("CR only progress")
        << Chunks{"progress: 1%\rprogress: 2%\r"} << L{"=progress: 1%", "=progress: 2%"};
    QTest::newRow("two breaks give an empty line") << Chunks{"a\n\nb\n"} << L{"=a", "=", "=b"};
    QTest::newRow("break at the very start") << Chunks{"\nx\n"} << L{"=", "=x"};
    // The _qba suffix keeps the literal's full length; a plain character pointer would end at the
    // first NUL and leave nothing to drop.
    QTest::newRow("NUL dropped") << Chunks{"a\0b\n\0"_qba} << L{"=ab"};
    QTest::newRow("NUL between CR and LF") << Chunks{"a\r\0\nb\n"_qba} << L{"=a", "=b"};
    QTest::newRow("CR, a read of NULs only, then LF")
        << Chunks{"a\r", "\0\0"_qba, "\nb\n"} << L{"=a", "=b"};
    QTest::newRow("no final newline") << Chunks{"abc"} << L{"+abc", "+abc"};
    QTest::newRow("rest after the last break") << Chunks{"a\nbc"} << L{"=a", "+bc", "+bc"};
    QTest::newRow("beginning grows across reads")
        << Chunks{"pro", "gress: 4", "5%\n"} << L{"+pro", "+progress: 4", "=progress: 45%"};
    QTest::newRow("unchanged beginning delivered again after a read of NULs")
        << Chunks{"ab", "\0"_qba, "c\n"} << L{"+ab", "+ab", "=abc"};
    QTest::newRow("CR at the end of the stream") << Chunks{"a\r"} << L{"=a"};
    QTest::newRow("8-bit bytes untouched") << Chunks{"\xd0\x9f\xff\x01\n"} << L{"=\xd0\x9f\xff\x01"};
    QTest::newRow("nothing at all") << Chunks{} << L{};
    QTest::newRow("NULs only") << Chunks{"\0\0\0"_qba} << L{};
}

void TestLineCutter::cutting()
{
    QFETCH(Chunks, chunks);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(Cut(chunks), lines);
}

// The cap with a small size, so the pieces are easy to read.
void TestLineCutter::cappedLines_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");

    using L = QList<QByteArray>;
    QTest::newRow("line of exactly the cap") << Chunks{"abcd\n"} << L{"=abcd"};
    QTest::newRow("beginning of exactly the cap is kept") << Chunks{"abcd", "\n"} << L{"+abcd", "=abcd"};
    QTest::newRow("one byte over the cap") << Chunks{"abcde\n"} << L{"=abcd", "=e"};
    // With a cap of 4, "abc" is kept as a beginning; "defghij" makes it "abcdefghij", which gives
    // "abcd" and "efgh" and leaves "ij"; the last chunk completes "ijk".
    QTest::newRow("over the cap across reads")
        << Chunks{"abc", "defghij", "k\n"} << L{"+abc", "=abcd", "=efgh", "+ij", "=ijk"};
    QTest::newRow("no empty line after a full piece") << Chunks{"abcdefgh\n"} << L{"=abcd", "=efgh"};
    QTest::newRow("unfinished rest over the cap")
        << Chunks{"abcdefghij"} << L{"=abcd", "=efgh", "+ij", "+ij"};
}

void TestLineCutter::cappedLines()
{
    QFETCH(Chunks, chunks);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(Cut(chunks, 4), lines);
}

// Output that never breaks its line: memory stays at the cap, pieces are of the cap's size.
void TestLineCutter::oneMebibyteCap()
{
    QCOMPARE(TLineCutter::kMaxLine, qsizetype(1024 * 1024));
    const QByteArray block(64 * 1024, 'x');
    TLineCutter cutter;
    qsizetype entireBytes = 0;
    qsizetype longest = 0;
    int pieces = 0;
    const auto sink = [&](const QByteArray& line, TOutputType type) {
        longest = std::max(longest, line.size());
        if (type == TOutputType::otEntireLine) {
            entireBytes += line.size();
            ++pieces;
        }
        return true;
    };
    // Sixteen blocks of 64 KiB fill the cap exactly, and a line of just that size stays pending.
    // Only the block after the fifth MiB pushes the fifth piece out, which leaves 5 pieces and one
    // block pending.
    for (int i = 0; i < 16 * 5 + 1; ++i) { // 5 MiB and one block
        cutter.Feed(block, sink);
        QVERIFY2(cutter.Pending().size() <= TLineCutter::kMaxLine, "the unfinished line outgrew the cap");
    }
    QCOMPARE(pieces, 5);
    QCOMPARE(entireBytes, 5 * TLineCutter::kMaxLine);
    QCOMPARE(longest, TLineCutter::kMaxLine);
    QCOMPARE(cutter.Pending().size(), block.size());
}

void TestLineCutter::stoppingDropsTheRestOfTheChunk()
{
    TLineCutter cutter;
    QList<QByteArray> out;
    bool stop = true;
    const auto sink = [&](const QByteArray& line, TOutputType type) {
        out.append(Show(line, type));
        // exchange returns the old value, so the first call answers false and stops the cutter,
        // and later calls answer true.
        return !std::exchange(stop, false);
    };
    QVERIFY(!cutter.Feed("a\nb\nc", sink));
    QCOMPARE(out, QList<QByteArray>{"=a"});
    // The unfinished c is dropped along with b. If it stayed pending, the next Feed would deliver
    // "=cd" instead of "=d".
    QVERIFY(cutter.Pending().isEmpty());
    QVERIFY(cutter.Feed("d\n", sink));
    QCOMPARE(out, (QList<QByteArray>{"=a", "=d"}));
}

// Nothing here needs an event loop, so no application object is made.
QTEST_APPLESS_MAIN(TestLineCutter)
#include "tst_linecutter.moc"
