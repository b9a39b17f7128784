#pragma once
// The A/52 encoder: planar float PCM in, one sync frame per 1536 samples out.
// Every frame is a function of its own samples, the 256 before them and its
// index; the encoder keeps nothing else, so frame F can be encoded on its own
// after frame F-1 has been fed to prime the overlap.

#include "drc.h"
#include "frame.h"
#include "frameencoder.h"
#include "transient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace a52 {

struct EncoderSettings {
    int sampleRate = 48000;           // 48000, 44100 or 32000
    int bitRateKbps = 384;            // one of kBitRatesKbps
    int acmod = 2;                    // 0 (1+1) .. 7 (3/2)
    bool lfe = false;
    int bandwidthCode = -1;           // chbwcod 0..60, or -1 for the code the bit rate suits
    bool rematrixing = true;          // 2/0 only
    bool coupling = true;             // where the bit rate per channel calls for it
    int drcProfile = 5;               // DrcProfile: 0..4 write gain words, 5 none
    bool blockSwitching = false;      // short transforms for blocks with sharp attacks
    bool fastBitAllocation = false;   // a cheaper SNR offset search
    bool variableBandwidth = false;   // each frame's bandwidth from the bits it leaves (no coupling)
    // Variable bit rate: the SNR index (1..1023) every frame reaches; frame sizes
    // then vary up to 640 kbit/s and bitRateKbps only chooses the bandwidth.
    std::optional<int> quality;
    // The remaining header fields as written: bsmod, dialnorm (and dialnorm2),
    // mix levels, dsurmod, compr, copyright, original, xbsi1/xbsi2. fscod,
    // frmsizecod, acmod and lfeon follow from the fields above.
    Bsi bsi;
};

// The bandwidth code the encoder uses for `settings` (its own or the automatic one).
int BandwidthCode(const EncoderSettings& settings);
// The end (last bin + 1) of the full-bandwidth channels at that code: the edge of the
// last coupled subband where the rate couples. Frames of the automatic and variable
// bandwidths move it; a low-pass "at the bandwidth" takes this one.
int NominalEndBin(const EncoderSettings& settings);
// Bytes of the stream before frame `frameIndex` (frame sizes vary at 44.1 kHz).
std::int64_t StreamOffset(const EncoderSettings& settings, std::int64_t frameIndex);

class Encoder {
public:
    explicit Encoder(const EncoderSettings& settings);
    ~Encoder();

    // Empty when the settings can be encoded.
    const std::string& Error() const { return error_; }
    int Channels() const { return channels_; }

    // `channels`: Channels() spans of 1536 samples, A/52 order (L, C, R, Ls,
    // Rs as the mode has them, LFE last). Returns the frame's bytes, valid
    // until the next call, or nothing with Error() set.
    std::span<const std::uint8_t> EncodeFrame(std::span<const std::span<const float>> channels,
                                              std::int64_t frameIndex);
    // Forgets the overlap, as at the start of a stream.
    void Reset();

    // Frames before a start frame that Prime() must see for that frame's
    // output to equal a run from the stream start: the overlap, and with DRC
    // the level history its gains depend on.
    int PrimingFrames() const;
    // Takes a frame's samples as EncodeFrame does, without encoding it.
    void Prime(std::span<const std::span<const float>> channels);

private:
    std::string error_;
    int channels_ = 0;
    bool roomy_ = true;                       // frames big enough for this many channels
    std::unique_ptr<FrameEncoder> frames_;
    std::vector<std::vector<float>> input_;   // per channel: the overlap, then the new samples
    int fullChannels_ = 0;
    EncoderSettings settings_;
    std::optional<DrcGain> drc_;
    std::optional<TransientDetector> transients_;

    void TakeSamples(std::span<const std::span<const float>> channels);
    FrameControls Decide();
};

} // namespace a52
