#pragma once
// -dnorm auto measures the loudness while the frames are encoded, so the
// dialogue level is known only once they are written: it is then set in every
// frame's header, whose check words are computed again. Without gain words
// nothing else in a frame depends on it.

#include <cstdint>
#include <span>
#include <string>

// Sets dialnorm (and dialnorm2 in 1+1) in one sync frame and its CRCs; false
// when the bytes are no frame this encoder writes.
bool SetFrameDialnorm(std::span<std::uint8_t> frame, int dialnorm, int dialnorm2);

// The same in every frame of the first `bytes` bytes of `fd`.
bool SetStreamDialnorm(int fd, std::int64_t bytes, int dialnorm, int dialnorm2, std::string& error);
