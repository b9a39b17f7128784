#pragma once
// A small reader of AC-3 sync frames: checks each frame's sync word, size and
// both CRCs, and reads the header fields and the start of the first audio block.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct Ac3Frame {
    int fscod = -1;
    int frmsizecod = -1;
    int bytes = 0;               // size of the sync frame
    int bitRateKbps = 0;
    int sampleRate = 0;
    int bsid = -1;
    int bsmod = -1;
    int acmod = -1;
    std::optional<int> cmixlev;
    std::optional<int> surmixlev;
    std::optional<int> dsurmod;
    int lfeon = -1;
    int dialnorm = -1;
    int dialnorm2 = -1;          // 1+1 only
    std::optional<int> compr;
    // bsid 6: extended bitstream information
    std::optional<int> dmixmod, ltrtcmixlev, ltrtsurmixlev, lorocmixlev, lorosurmixlev;
    std::optional<int> dsurexmod, dheadphonmod, adconvtyp;
    // first audio block
    bool anyBlockSwitch = false;
    std::optional<int> dynrng;
    bool cplinu = false;
    std::optional<int> rematstr;  // 2/0 only
    std::optional<int> rematflg;  // the flags as bits, when rematstr is set
    std::vector<int> chbwcod;     // per main channel not in coupling, when exponents are new
};

struct Ac3Stream {
    std::vector<Ac3Frame> frames;
    QString error;               // empty when the whole byte string is well-formed frames
};

Ac3Stream ReadAc3(const QByteArray& bytes);
Ac3Stream ReadAc3File(const QString& path);

int FullBandwidthChannels(int acmod);
