/*
 * Runs the steps of an encode in a fixed order on one EncodeRun, stopping at the first that does
 * not return kExitOk and passing its code on.
 */
#include "run/encodefile.h"

#include "run/encoderun.h"

int EncodeFile(const EncoderOptions& options, OutputFile& output)
{
    EncodeRun run(options, output);
    using Step = int (EncodeRun::*)();
    for (const Step step : {&EncodeRun::OpenInput, &EncodeRun::ChooseSettings, &EncodeRun::CheckRate,
                            &EncodeRun::ClaimOutput, &EncodeRun::MeasureLoudness, &EncodeRun::Encode,
                            &EncodeRun::SetMeasuredLevel, &EncodeRun::Publish})
        if (const int code = (run.*step)(); code != kExitOk)
            return code;
    run.Report();
    return kExitOk;
}
