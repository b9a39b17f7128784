#include "samplerate.h"

int Ac3SampleRateFor(int inputRate)
{
    if (inputRate == 32000 || inputRate == 44100 || inputRate == 48000)
        return inputRate;
    if (inputRate > 0 && (44100 % inputRate == 0 || inputRate % 11025 == 0))
        return 44100;
    return 48000;
}
