#pragma once
// Decodes a stream whose frames stand alone (FLAC: every frame carries all it
// needs) on several threads at once. A reader thread reads the packets in
// batches of consecutive ones; each batch goes to whichever of several one-thread
// decoders is free, and the caller takes the frames back in order.
//
// FFmpeg's own frame threads hand every packet on and wait for the thread that
// takes it to start, two wakes in a row a packet on the thread that bounds the
// run; here a batch of packets costs one wake each way.

#include "ffmpeg/avhandles.h"
#include "ffmpeg/medialibrary.h"

#include <functional>
#include <string>

struct BatchDecodeOutcome {
    int readStatus = AVERROR_EOF;  // the read's last (AVERROR_EOF at the end of the file)
    int damaged = 0;               // frames failed, flagged or logged as damaged
    bool stopped = false;          // the caller refused a frame
    std::string error;             // why the decode could not go on
    int errorCode = 0;             // FFmpeg's, with the error
};

// Whether a stream's frames can be decoded apart from one another, each by any decoder.
bool FramesStandAlone(const MediaLibrary* av, const AVCodecParameters* parameters);

// Decodes the stream on `decoders` threads. `read` gives the chosen stream's next packet
// (av_read_frame's status: negative at the end or on an error); `take` gets every frame in
// order, on the calling thread, and false from it stops the decode. Each decoder's opaque
// points to a std::atomic<int> that FFmpeg's log callback counts the decoder's errors into.
BatchDecodeOutcome DecodeInBatches(const MediaLibrary* av, const AVCodecParameters* parameters, int decoders,
                                   const std::function<int(AVPacket*)>& read,
                                   const std::function<bool(AVFrame*)>& take);
