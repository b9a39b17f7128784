#pragma once
#include "engine/outputtype.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

// Cuts a byte stream that arrives in chunks into lines. CR, LF and CR LF end a line, also
// when the CR ends one chunk and the LF begins the next; NUL bytes are dropped everywhere.
class TLineCutter
{
public:
    // An unfinished line is kept up to this size; beyond it the line is handed over in pieces
    // of this size as entire lines, so output without breaks costs bounded memory.
    static constexpr qsizetype kMaxLine = 1024 * 1024;

    // Receives each line; returning false stops the cutting of the current chunk.
    using Sink = std::function<bool(const QByteArray& line, TOutputType type)>;

    explicit TLineCutter(qsizetype maxLine = kMaxLine);

    // Delivers every line the chunk ends, then the unfinished rest (when there is one) as a
    // beginning of line, which is kept for the next chunk. Returns false when the sink stopped
    // the cutting; the bytes of the chunk not yet cut are then dropped.
    bool Feed(QByteArrayView chunk, const Sink& sink);

    // The end of the stream: delivers the unfinished rest once more as a beginning of line
    // (it never becomes an entire line) and forgets it.
    void Finish(const Sink& sink);

    const QByteArray& Pending() const { return pending_; }

private:
    bool DeliverPending(const Sink& sink);

    qsizetype maxLine_;
    QByteArray pending_;
    bool afterCR_ = false; // the last break was a CR, so a LF right after it is part of it
};
