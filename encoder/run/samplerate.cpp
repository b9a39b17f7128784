/*
 * Maps an input's sample rate to one AC-3 can carry, and words the refusal of rates out of range.
 */
#include "run/samplerate.h"

bool IsAc3SampleRate(int rate)
{
    return rate == 32000 || rate == 44100 || rate == 48000;
}

int Ac3SampleRateFor(int inputRate)
{
    if (IsAc3SampleRate(inputRate))
        return inputRate;
    // Zero must not reach the modulo; it falls through to 48000. 14700 passes as a divisor of
    // 44100, 88200 as a multiple of 11025.
    if (inputRate > 0 && (44100 % inputRate == 0 || inputRate % 11025 == 0))
        return 44100;
    return 48000;
}

int OutputSampleRate(int inputRate, int forcedRate)
{
    return forcedRate > 0 ? forcedRate : Ac3SampleRateFor(inputRate);
}

std::string SampleRateProblem(long long rate)
{
    if (rate >= kMinInputRate && rate <= kMaxInputRate)
        return {};
    return "a sample rate of " + std::to_string(rate) + " Hz, outside the 1 to 768 kHz of audio";
}
