#include "engine/linecutter.h"

#include <algorithm>
#include <utility>

namespace {

bool IsSpecial(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

} // namespace

TLineCutter::TLineCutter(qsizetype maxLine)
    : maxLine_(std::max<qsizetype>(1, maxLine))
{
}

bool TLineCutter::DeliverPending(const Sink& sink)
{
    // Hand over a line of its own, so the sink may keep it while pending_ starts afresh.
    const QByteArray line = std::exchange(pending_, QByteArray());
    return sink(line, TOutputType::otEntireLine);
}

bool TLineCutter::Feed(QByteArrayView chunk, const Sink& sink)
{
    const char* p = chunk.data();
    const qsizetype n = chunk.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '\0') {
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            if (c == '\n' && afterCR_) {
                afterCR_ = false;
                continue;
            }
            afterCR_ = c == '\r';
            if (!DeliverPending(sink))
                return false;
            continue;
        }

        afterCR_ = false;
        qsizetype j = i;
        while (j < n && !IsSpecial(p[j]))
            ++j;

        // The common case, a whole short line inside the chunk, goes out without copying twice.
        if (j < n && p[j] != '\0' && pending_.isEmpty() && j - i <= maxLine_) {
            afterCR_ = p[j] == '\r';
            const QByteArray line(p + i, j - i);
            i = j + 1;
            if (!sink(line, TOutputType::otEntireLine))
                return false;
            continue;
        }

        while (i < j) {
            if (pending_.size() == maxLine_ && !DeliverPending(sink))
                return false;
            const qsizetype take = std::min(j - i, maxLine_ - pending_.size());
            pending_.append(p + i, take);
            i += take;
        }
    }
    if (!pending_.isEmpty())
        return sink(pending_, TOutputType::otBeginningOfLine);
    return true;
}

void TLineCutter::Finish(const Sink& sink)
{
    afterCR_ = false;
    if (pending_.isEmpty())
        return;
    const QByteArray rest = std::exchange(pending_, QByteArray());
    sink(rest, TOutputType::otBeginningOfLine);
}
