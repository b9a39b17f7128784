#include "cli/options.h"
#include "output/outputfile.h"
#include "run/encodefile.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Signals are watched before any other thread exists, so all inherit the mask.
    OutputFile output;
    SignalWatcher watcher(output);

    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (parsed.help) {
        std::fputs(UsageText(), stdout);
        return kExitOk;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "error: %s\n", parsed.error.c_str());
        return kExitBadCommandLine;
    }
    av_log_set_level(AV_LOG_QUIET); // every failure is reported by our own error line
    return EncodeFile(parsed.options, output);
}
