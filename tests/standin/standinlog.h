#pragma once
// Reads what the stand-in encoder recorded about its runs (ZARVO_STANDIN_LOG).
#include <QByteArray>
#include <QFile>
#include <QList>

struct StandinRun
{
    qint64 pid = 0;
    QByteArray cwd;
    QList<QByteArray> args; // without the program itself, byte for byte
};

// The runs in the order they started; an empty list when the log is missing. A damaged
// record ends the reading (the records before it are kept).
inline QList<StandinRun> ReadStandinLog(const QString& path)
{
    QList<StandinRun> runs;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    const QByteArray log = file.readAll();
    qsizetype at = 0;

    auto word = [&]() -> QByteArray {
        const qsizetype end = log.indexOf(' ', at);
        const qsizetype eol = log.indexOf('\n', at);
        const qsizetype stop = (end < 0 || (eol >= 0 && eol < end)) ? eol : end;
        if (stop < 0)
            return {};
        const QByteArray w = log.mid(at, stop - at);
        at = stop + 1;
        return w;
    };
    // "LEN BYTES\n" after the key word
    auto counted = [&](QByteArray* out) -> bool {
        bool ok = false;
        const qsizetype len = word().toLongLong(&ok);
        if (!ok || len < 0 || at + len >= log.size() || log.at(at + len) != '\n')
            return false;
        *out = log.mid(at, len);
        at += len + 1;
        return true;
    };

    while (at < log.size()) {
        StandinRun run;
        bool ok = false;
        if (word() != "run")
            break;
        run.pid = word().toLongLong(&ok);
        if (!ok || word() != "cwd" || !counted(&run.cwd))
            break;
        bool complete = false;
        for (;;) {
            const QByteArray key = word();
            if (key == "end") {
                complete = true;
                break;
            }
            QByteArray arg;
            if (key != "arg" || !counted(&arg))
                break;
            run.args.append(arg);
        }
        if (!complete)
            break;
        runs.append(run);
    }
    return runs;
}
