#include "input/streamchoice.h"

namespace {

std::string TypeName(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_AUDIO: return "audio";
    case AVMEDIA_TYPE_VIDEO: return "video";
    case AVMEDIA_TYPE_SUBTITLE: return "subtitles";
    case AVMEDIA_TYPE_ATTACHMENT: return "attachment";
    case AVMEDIA_TYPE_DATA: return "data";
    default: return "unknown";
    }
}

std::string JoinDescriptions(const std::vector<StreamSummary>& streams, AVMediaType only, int except)
{
    std::string text;
    for (const StreamSummary& s : streams)
        if ((only == AVMEDIA_TYPE_UNKNOWN || s.type == only) && s.index != except)
            text += (text.empty() ? "" : ", ") + DescribeStream(s);
    return text;
}

} // namespace

std::string DescribeStream(const StreamSummary& s)
{
    std::string text = "stream " + std::to_string(s.index) + " (";
    if (s.type != AVMEDIA_TYPE_AUDIO)
        text += TypeName(s.type) + ", ";
    text += s.codec.empty() ? "unknown codec" : s.codec;
    if (!s.layout.empty())
        text += ", " + s.layout;
    if (!s.language.empty())
        text += ", " + s.language;
    return text + ")";
}

StreamChoice ChooseStream(const std::vector<StreamSummary>& streams, int best, std::optional<int> track)
{
    StreamChoice choice;
    int audioStreams = 0;
    for (const StreamSummary& s : streams)
        audioStreams += s.type == AVMEDIA_TYPE_AUDIO;
    if (audioStreams == 0) {
        choice.error = streams.empty() ? "the file holds no streams at all"
                                       : "the file holds no audio stream, only " + JoinDescriptions(streams, AVMEDIA_TYPE_UNKNOWN, -1);
        return choice;
    }
    if (track) {
        const StreamSummary* wanted = nullptr;
        for (const StreamSummary& s : streams)
            if (s.index == *track)
                wanted = &s;
        if (!wanted || wanted->type != AVMEDIA_TYPE_AUDIO) {
            choice.error = "-track " + std::to_string(*track) + (wanted ? " is " + DescribeStream(*wanted) : " is no stream of the file") +
                           "; its audio: " + JoinDescriptions(streams, AVMEDIA_TYPE_AUDIO, -1);
            return choice;
        }
        choice.index = *track;
        return choice;
    }
    // The container's choice when it names one of its audio streams, else the first of them.
    for (const StreamSummary& s : streams)
        if (s.type == AVMEDIA_TYPE_AUDIO && (choice.index < 0 || s.index == best))
            choice.index = s.index;
    if (audioStreams > 1)
        for (const StreamSummary& s : streams)
            if (s.index == choice.index)
                choice.warning = "encoding " + DescribeStream(s) + "; the file also holds " +
                                 JoinDescriptions(streams, AVMEDIA_TYPE_AUDIO, s.index) + " (-track N chooses)";
    return choice;
}

std::uint64_t MaskOfLayout(const AVChannelLayout& layout)
{
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        return layout.u.mask;
    if (layout.order != AV_CHANNEL_ORDER_CUSTOM || !layout.u.map)
        return 0;
    // A custom order that names known positions in their native order is a mask in disguise.
    std::uint64_t mask = 0;
    int previous = -1;
    for (int i = 0; i < layout.nb_channels; ++i) {
        const int id = layout.u.map[i].id;
        if (id <= previous || id >= 64)
            return 0;
        mask |= std::uint64_t(1) << id;
        previous = id;
    }
    return mask;
}
