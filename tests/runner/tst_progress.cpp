/*
 * Checks ParseProgressLine against a table of lines: which ones count as a progress report, which
 * integer they give and which piece of text the number was read from. The rows that find nothing
 * mark the limits of the format, such as a fraction or a number beyond 32 bits.
 */
#include "engine/progress.h"

#include <QTest>

class TestProgress : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestProgress::parse_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("number");

    QTest::newRow("plain report") << QByteArray("progress: 42%") << true << 42 << QByteArray("42");
    QTest::newRow("text around it") << QByteArray("frame 9, progress: 42% done") << true << 42 << QByteArray("42");
    // The number is the text between "progress: " and the first % after it, unchanged. The second
    // blank therefore stays in " 7", although the value is 7.
    QTest::newRow("two spaces after the colon") << QByteArray("progress:  7%") << true << 7 << QByteArray(" 7");
    QTest::newRow("plus and leading zeros") << QByteArray("progress: +007%") << true << 7 << QByteArray("+007");
    QTest::newRow("above 100") << QByteArray("progress: 150%") << true << 150 << QByteArray("150");
    QTest::newRow("below 0") << QByteArray("progress: -3%") << true << -3 << QByteArray("-3");
    QTest::newRow("two percentages, the first counts") << QByteArray("progress: 10% of 20%") << true << 10 << QByteArray("10");
    // A leading $ marks hexadecimal: 1F is 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal reads as an integer") << QByteArray("progress: $1F%") << true << 31 << QByteArray("$1F");

    QTest::newRow("% before the marker") << QByteArray("5% done, progress: 42%") << false << 0 << QByteArray();
    QTest::newRow("decimal fraction") << QByteArray("progress: 4.5%") << false << 0 << QByteArray();
    QTest::newRow("space before %") << QByteArray("progress: 42 %") << false << 0 << QByteArray();
    QTest::newRow("lone minus") << QByteArray("progress: -%") << false << 0 << QByteArray();
    QTest::newRow("no number") << QByteArray("progress: %") << false << 0 << QByteArray();
    // The text after the first marker is "progress: 5", which is no number.
    QTest::newRow("marker twice") << QByteArray("progress: progress: 5%") << false << 0 << QByteArray();
    QTest::newRow("capital P") << QByteArray("Progress: 42%") << false << 0 << QByteArray();
    QTest::newRow("no space after the colon") << QByteArray("progress:42%") << false << 0 << QByteArray();
    QTest::newRow("no % yet (beginning of a line)") << QByteArray("progress: 4") << false << 0 << QByteArray();
    // One more than 2147483647, the largest signed 32-bit value.
    QTest::newRow("beyond 32 bits") << QByteArray("progress: 2147483648%") << false << 0 << QByteArray();
    QTest::newRow("empty line") << QByteArray() << false << 0 << QByteArray();
}

void TestProgress::parse()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, found);
    QFETCH(int, value);
    QFETCH(QByteArray, number);

    const std::optional<ProgressReport> report = ParseProgressLine(line);
    QCOMPARE(report.has_value(), found);
    // Value and number are compared only when a report was found, so the 0 and the empty text in
    // the other rows are mere fillers.
    if (report) {
        QCOMPARE(report->value, value);
        QCOMPARE(report->number, number);
    }
}

QTEST_APPLESS_MAIN(TestProgress)
#include "tst_progress.moc"
