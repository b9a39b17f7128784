#include "signalwav.h"

#include "wavmaker.h"

bool WriteSignalWav(const QString& path, const testsignals::Audio& audio)
{
    WavPlan plan;
    plan.channels = int(audio.channels.size());
    plan.sampleRate = audio.sampleRate;
    plan.bits = 32;
    plan.floating = true;
    plan.samples = audio.Frames();
    if (plan.channels == 6)
        plan.mask = 0x3F; // FL FR FC LFE BL BR
    plan.signal = [&audio](int ch, std::int64_t i) { return double(audio.channels[std::size_t(ch)][std::size_t(i)]); };
    return WriteWav(path, plan);
}
