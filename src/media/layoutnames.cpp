/*
 * Translates FFmpeg's channel layout names for display. A name is first looked up in the table of
 * worded layouts, then tried as a speaker list, and otherwise returned as it came.
 */
#include "media/layoutnames.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <array>

namespace {

// FFmpeg's named layouts made of words; the plain numbers ("5.1", "7.1") read alike in
// every language and are left out.
constexpr std::array Named{
    QT_TRANSLATE_NOOP("ChannelLayout", "mono"),
    QT_TRANSLATE_NOOP("ChannelLayout", "stereo"),
    QT_TRANSLATE_NOOP("ChannelLayout", "3.0(back)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "quad"),
    QT_TRANSLATE_NOOP("ChannelLayout", "quad(side)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "5.0(side)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "5.1(side)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "6.0(front)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "hexagonal"),
    QT_TRANSLATE_NOOP("ChannelLayout", "6.1(back)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "6.1(front)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "7.0(front)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "7.1(wide)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "7.1(wide-side)"),
    QT_TRANSLATE_NOOP("ChannelLayout", "octagonal"),
    QT_TRANSLATE_NOOP("ChannelLayout", "hexadecagonal"),
    QT_TRANSLATE_NOOP("ChannelLayout", "downmix"),
};

} // namespace

// QT_TRANSLATE_NOOP only marks the table's texts for the translation tools; the lookup happens
// here at run time, so the context "ChannelLayout" must be the same in both places.
QString LayoutName(const QString& ffmpegName)
{
    for (const char* name : Named)
        if (ffmpegName == QLatin1String(name))
            return QCoreApplication::translate("ChannelLayout", name);
    // "3 channels (FL+FR+LFE)" gives "FL+FR+LFE", as the count is shown beside the layout anyway.
    // A bare "3 channels" has no brackets, does not match and passes through.
    static const QRegularExpression unnamed(QStringLiteral("^\\d+ channels \\((.+)\\)$"));
    if (const QRegularExpressionMatch m = unnamed.match(ffmpegName); m.hasMatch())
        return m.captured(1);
    return ffmpegName;
}
