#pragma once
// What a film's copy holds: its streams in order with the AC-3 after its source, their
// tags, dispositions and chapters; and which of them the output's container refuses.

#include "output/filmmuxer.h"
#include "output/muxoutput.h"

#include <string>
#include <vector>

constexpr int kAc3FrameSamples = 1536;

// Which film stream goes where in the output, and where the AC-3 goes.
struct Plan {
    std::vector<int> outputOf; // film stream → output stream, -1 when left out
    int ac3Output = -1;
};

const char* Tag(const AVDictionary* tags, const char* key);
bool IsCoverPicture(const AVStream* stream);

// The output's streams, tags and chapters. `film` null: the AC-3 alone. `ac3` null: a
// stand-in with the source's rate is used. `only` ≥ 0 keeps that film stream alone
// (with no AC-3), to find which one a muxer refuses.
bool AddStreams(const MuxLibrary& av, AVFormatContext* out, const AVFormatContext* film, const FilmMux& mux,
                const AVStream* ac3, Plan& plan, int only = -1);

// Whether the muxer takes these streams: its header written to nowhere.
int TryHeader(const MuxLibrary& av, Container container, const AVFormatContext* film, const FilmMux& mux, int only);

// The film's streams the output cannot hold, each named with the reason, or an empty text.
std::string StreamsRefused(const MuxLibrary& av, Container container, const AVFormatContext* film, const FilmMux& mux);
