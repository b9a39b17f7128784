#pragma once
// A finished AC-3 written into a copy of the film it was made from: every stream,
// chapter and tag of the film copied as it is (packets, never re-encoded), the AC-3
// added right after its source track. Or, with no film, the AC-3 alone in a
// Matroska or MP4 file.

#include <cstdint>
#include <functional>
#include <string>

class OutputFile;

struct FilmMux {
    std::string film;          // the input; empty: the AC-3 alone (a WAV or FLAC input)
    int sourceStream = -1;     // the index of the audio stream in `film` the AC-3 was made from
    bool keepSource = true;    // false: the AC-3 takes the source track's place
    std::string ac3;           // the finished AC-3 elementary stream
    std::string title;         // the new track's name, e.g. "AC-3 5.1 448 kbit/s"
    std::string output;        // ends in .mkv, .mka, .mp4 or .m4v
    std::function<void(double)> progress = {}; // told the share of the film copied, now and then
};

enum class FilmMuxFailure {
    None,
    Input,       // the film or the AC-3 cannot be read, or the output cannot hold one of the streams
    Output,      // the output cannot be written or published
};

struct FilmMuxResult {
    FilmMuxFailure failure = FilmMuxFailure::None;
    std::string error;         // names the file, and the stream where one is at fault
    double seconds = 0;        // the film's length as its container gives it (0: unknown)
    std::int64_t bytes = 0;    // the film's size
    bool ok() const { return failure == FilmMuxFailure::None; }
};

// True for the names a film is written to (.mkv, .mka, .mp4, .m4v, any case).
bool IsFilmOutput(const std::string& path);

// True when `path` holds more than its one audio stream (video other than a cover
// picture, another audio stream, subtitles, attachments or chapters): worth copying
// whole. False for a bare audio file such as a FLAC, and for what cannot be read.
bool HoldsMoreThanItsAudio(const std::string& path);

// Everything that can be known before the encode: the film opens, the source is one
// of its audio streams, and the output's container can hold every stream kept (`ac3`
// is not read). Nothing is written.
FilmMuxResult CheckFilmMux(const FilmMux& mux);

// Checks again, then writes the film through `output` (created here unless it was
// claimed before, published only when whole, removed on any failure).
FilmMuxResult MuxFilm(const FilmMux& mux, OutputFile& output);
