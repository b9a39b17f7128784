#pragma once
// The AC-3 sample rate an input is encoded at.

#include <string>

// 32, 44.1 and 48 kHz pass unchanged; the 11.025 kHz family (11.025, 22.05,
// 88.2, 176.4 kHz...) goes to 44.1 kHz and every other rate to 48 kHz, so a
// resampler converts by a simple ratio and keeps the most of the input's band.
int Ac3SampleRateFor(int inputRate);

// The three rates an AC-3 stream can carry.
bool IsAc3SampleRate(int rate);

// The rate the output is written at: `forcedRate` (-rate) when given, else the input's family.
int OutputSampleRate(int inputRate, int forcedRate);

// Rates outside this range are not audio any file can mean: a broken header.
constexpr int kMinInputRate = 1000;
constexpr int kMaxInputRate = 768000;

// Empty for a rate audio can have; else the reason, worded to follow "the file declares ":
// "a sample rate of 738245504 Hz, outside the 1 to 768 kHz of audio". Every reader of an
// input, and the window's hint, refuse by this one rule.
std::string SampleRateProblem(long long rate);
