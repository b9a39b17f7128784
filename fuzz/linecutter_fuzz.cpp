// The line cutter fed arbitrary bytes in arbitrary chunks, against a byte-at-a-time model:
// the same entire lines whatever the chunks, after each chunk the beginning equal to the
// model's unfinished line, the same final rest, no line over the cap, and a sink that says
// stop dropping the rest of its chunk. Without a stop, the lines add up to the input minus
// NULs and breaks.
#include "engine/linecutter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "linecutter_fuzz: %s\n", what);
        std::abort();
    }
}

// The rules, one byte at a time.
struct Model
{
    size_t cap;
    std::string current;
    bool afterCR = false;

    template <typename Deliver>
    bool Feed(const std::string& chunk, Deliver deliver)
    {
        for (const char c : chunk) {
            if (c == '\0')
                continue;
            if (c == '\n' && afterCR) {
                afterCR = false;
                continue;
            }
            if (c == '\r' || c == '\n') {
                afterCR = c == '\r';
                if (!deliver(std::exchange(current, std::string())))
                    return false;
                continue;
            }
            afterCR = false;
            if (current.size() == cap && !deliver(std::exchange(current, std::string())))
                return false;
            current += c;
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const size_t cap = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(1, 8) : size_t(TLineCutter::kMaxLine);
    const size_t stopAt = in.ConsumeIntegralInRange<size_t>(0, 40); // the n-th delivery says stop; 0: never
    std::vector<std::string> chunks;
    while (in.remaining_bytes() > 0)
        chunks.push_back(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 64)));

    TLineCutter cutter{qsizetype(cap)};
    std::vector<std::string> entire;
    std::string beginning;
    int beginnings = 0;
    size_t delivered = 0;
    const TLineCutter::Sink sink = [&](const QByteArray& line, TOutputType type) {
        Check(size_t(line.size()) <= cap, "a line longer than the cap");
        Check(!line.contains('\0') && !line.contains('\r') && !line.contains('\n'), "a break or NUL in a line");
        if (type == TOutputType::otEntireLine) {
            entire.push_back(line.toStdString());
        } else {
            Check(!line.isEmpty(), "an empty beginning of line");
            ++beginnings;
            beginning = line.toStdString();
        }
        return ++delivered != stopAt;
    };

    Model model{cap, {}, false};
    std::vector<std::string> modelLines;
    size_t modelDelivered = 0;
    const auto modelEmit = [&](std::string line) {
        modelLines.push_back(std::move(line));
        return ++modelDelivered != stopAt;
    };

    std::string expected; // the input without NULs and breaks
    bool everStopped = false;
    size_t compared = 0; // entire lines already checked against the model
    for (const std::string& chunk : chunks) {
        for (const char c : chunk)
            if (c != '\0' && c != '\r' && c != '\n')
                expected += c;
        beginnings = 0;
        const bool whole = cutter.Feed(QByteArrayView(chunk.data(), qsizetype(chunk.size())), sink);
        bool modelWhole = model.Feed(chunk, modelEmit);
        if (modelWhole && !model.current.empty())
            modelWhole = ++modelDelivered != stopAt; // the beginning after the chunk
        everStopped |= !modelWhole;

        Check(whole == modelWhole, "stopped at a different place than the model");
        Check(entire.size() == modelLines.size(), "a different number of entire lines than the model");
        for (; compared < entire.size(); ++compared)
            Check(entire[compared] == modelLines[compared], "an entire line differs from the model");
        Check(delivered == modelDelivered, "a different number of deliveries");
        if (modelWhole) {
            Check(beginnings == (model.current.empty() ? 0 : 1), "beginning not delivered exactly once");
            if (beginnings == 1)
                Check(beginning == model.current, "beginning differs from the unfinished line");
        }
        Check(cutter.Pending().toStdString() == model.current, "the kept rest differs from the model");
    }

    beginnings = 0;
    cutter.Finish(sink);
    Check(beginnings == (model.current.empty() ? 0 : 1), "final rest not delivered exactly once");
    if (beginnings == 1)
        Check(beginning == model.current, "final rest differs");
    Check(cutter.Pending().isEmpty(), "the rest is kept after the end");

    if (!everStopped) {
        std::string joined;
        for (const std::string& line : entire)
            joined += line;
        joined += model.current;
        Check(joined == expected, "the lines do not add up to the input");
    }
    return 0;
}
