#pragma once
#include <QString>

// FFmpeg's name of a channel layout in the window's language: "stereo" is "стерео" in
// Russian, "5.1(side)" "5.1, боковые". A layout without a name of its own, which FFmpeg
// writes "3 channels (FL+FR+LFE)", is given by its speakers alone; names not known here
// pass through as they are.
QString LayoutName(const QString& ffmpegName);
