#pragma once
// The command line read into what one encode is asked for, and its usage text.

#include "run/encoderoptions.h"

#include <optional>
#include <span>
#include <string>


struct ParsedCommandLine {
    bool help = false;
    EncoderOptions options;
    std::string error;                 // empty when the line is usable
};

// Switches (name and value as separate arguments) in any order, then the
// input and output paths as the last two arguments. `args` excludes argv[0].
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);

// The integer reading shared with the window's fields: leading blanks, an
// optional sign, decimal digits or hex after "$", "x" or "0x"; 32-bit.
std::optional<int> ReadInteger(const std::string& text);

// The 19 bit rates AC-3 defines, in kbit/s.
bool IsAc3BitRate(int kbps);

const char* UsageText();
