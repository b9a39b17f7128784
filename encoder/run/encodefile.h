#pragma once
// One whole run: check the input, encode, publish the output. Prints its own
// warning/error lines and returns the process exit code.

#include "run/encoderoptions.h"

enum ExitCode {
    kExitOk = 0,
    kExitBadCommandLine = 1,
    kExitInput = 2,
    kExitOutput = 3,
    kExitEncoder = 4,
};

class OutputFile;

int EncodeFile(const EncoderOptions& options, OutputFile& output);
