#include "app/optiontips.h"

#include <QLabel>
#include <QWidget>

namespace {

struct Tip
{
    const char* control;
    const char* text; // in the "TOptionTips" context
};

// Paragraphs are separated by a line break.
constexpr Tip Tips[] = {
    {"btAdd", QT_TRANSLATE_NOOP("TOptionTips",
        "Adds WAV and other audio and video files to the list through a file dialog. Files and folders "
        "can also be dropped on the window; a folder adds such files in it and in its sub-folders. "
        "The status bar counts what a drop passed over.")},
    {"btRemove", QT_TRANSLATE_NOOP("TOptionTips",
        "Removes the selected file from the list; the Delete key in the list does the same.")},
    {"btClear", QT_TRANSLATE_NOOP("TOptionTips",
        "Empties the list, and the output folder when the program filled it in; a folder you typed or "
        "chose stays. During encoding it asks first, then stops the batch.")},
    {"btEncode", QT_TRANSLATE_NOOP("TOptionTips",
        "Encodes every listed file to AC-3, one after another, with the options below.\n"
        "While a batch runs, this button (or Esc) stops it after asking.")},
    {"edOutput", QT_TRANSLATE_NOOP("TOptionTips",
        "The folder the .ac3 files are written to, each named after its WAV file. An existing file "
        "is not overwritten: the new one gets the file's position in the list added to its name.\n"
        "Until you type or choose a folder, it shows the folder of the first listed file.")},
    {"btOutput", QT_TRANSLATE_NOOP("TOptionTips", "Chooses the output folder in a folder browser.")},

    {"rbCBR", QT_TRANSLATE_NOOP("TOptionTips",
        "Constant bit rate: every frame has the same size, set by the bit rate on the right. "
        "The default. (Switch -b)")},
    {"cbCBR", QT_TRANSLATE_NOOP("TOptionTips",
        "The bit rate for constant bit rate, 32 to 640 kbit/s; default 384. Higher rates sound better "
        "and make larger files: 192 suits stereo, 384 to 448 suit 5.1. (Switch -b)")},
    {"rbVBR", QT_TRANSLATE_NOOP("TOptionTips",
        "Variable bit rate at constant quality: each frame takes the smallest size, up to 640 kbit/s, "
        "that reaches the quality on the right. (Switch -q)")},
    {"edVBR", QT_TRANSLATE_NOOP("TOptionTips",
        "The quality for variable bit rate, 1 to 1023; default 220. Higher values sound better and "
        "make larger files. Counts only when variable bit rate is chosen. (Switch -q)")},
    {"cbDRC", QT_TRANSLATE_NOOP("TOptionTips",
        "Dynamic range compression written into the stream: a player that applies it makes loud "
        "passages softer and quiet ones louder, against the dialogue level.\n"
        "Music Light and Music Std: gentle and standard for music; Film Light and Film Std: the same "
        "for films; Speech: strongest; None (default): no compression. (Switch -dynrng 0 to 5)")},
    {"cbDiagNorm", QT_TRANSLATE_NOOP("TOptionTips",
        "The average dialogue level of the audio, N meaning -N dB below full scale: players turn the "
        "volume so that dialogue plays equally loud from one programme to the next.\n"
        "01 to 31; default 31 (no change). 00 is reserved and written as 01. (Switch -dnorm, left out "
        "at 31)")},
    {"cbStereoDown", QT_TRANSLATE_NOOP("TOptionTips",
        "The stereo downmix a player should prefer for a surround stream: not indicated (default), "
        "Lt/Rt (Dolby Surround compatible) or Lo/Ro (plain stereo). Written only with extended "
        "bitstream information 1. (Switch -dmixmod 0 to 2)")},
    {"cbDolbySur", QT_TRANSLATE_NOOP("TOptionTips",
        "Tells a player whether a stereo (2/0) stream carries Dolby Surround: not indicated (default), "
        "off or on. (Switch -dsur 0 to 2)")},

    {"cbCenterMix1", QT_TRANSLATE_NOOP("TOptionTips",
        "How loud the centre channel goes into a stereo downmix: -3 dB (default), -4.5 dB or -6 dB. "
        "Used by streams with a centre channel. (Switch -cmix 0 to 2)")},
    {"cbCenterMix2", QT_TRANSLATE_NOOP("TOptionTips",
        "Centre level in a Dolby Surround compatible (Lt/Rt) downmix, from +3 dB down to -inf "
        "(silent); default -3 dB. Written only with extended bitstream information 1. "
        "(Switch -ltrtcmix 0 to 7)")},
    {"cbCenterMix3", QT_TRANSLATE_NOOP("TOptionTips",
        "Centre level in a plain stereo (Lo/Ro) downmix, from +3 dB down to -inf (silent); default "
        "-3 dB. Written only with extended bitstream information 1. (Switch -lorocmix 0 to 7)")},
    {"cbSurroundMix1", QT_TRANSLATE_NOOP("TOptionTips",
        "How loud the surround channels go into a stereo downmix: -3 dB (default), -6 dB, or "
        "\"0.0 dB\", which leaves them out. Used by streams with surround channels. "
        "(Switch -smix 0 to 2)")},
    {"cbSurroundMix2", QT_TRANSLATE_NOOP("TOptionTips",
        "Surround level in a Dolby Surround compatible (Lt/Rt) downmix, -1.5 dB down to -inf (silent); "
        "default -3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. "
        "Written only with extended bitstream information 1. (Switch -ltrtsmix 0 to 7)")},
    {"cbSurroundMix3", QT_TRANSLATE_NOOP("TOptionTips",
        "Surround level in a plain stereo (Lo/Ro) downmix, -1.5 dB down to -inf (silent); default "
        "-3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. Written only "
        "with extended bitstream information 1. (Switch -lorosmix 0 to 7)")},

    {"chBandwidth", QT_TRANSLATE_NOOP("TOptionTips",
        "Low-pass filters the main channels at the coded bandwidth before encoding, so nothing above it "
        "is cut off abruptly. Off by default. (Switch -bwfilter 1)")},
    {"chLFELowPass", QT_TRANSLATE_NOOP("TOptionTips",
        "Low-pass filters the LFE (subwoofer) channel at 120 Hz. Off by default. (Switch -lfefilter 1)")},
    {"chHighPass", QT_TRANSLATE_NOOP("TOptionTips",
        "High-pass filters every channel at 3 Hz, removing any DC offset. Off by default. "
        "(Switch -dcfilter 1)")},
    {"chREOF", QT_TRANSLATE_NOOP("TOptionTips",
        "Reads the audio to the end of the file when the WAV header gives a wrong data size, as in "
        "files over 4 GB or still being recorded. On by default. (Switch -readtoeof 1)")},
    {"chUseLFE", QT_TRANSLATE_NOOP("TOptionTips",
        "Encodes an LFE (subwoofer) channel. With a chosen coding mode the output gets one; without, "
        "the WAV file must say it has one or have the 6 or 8 channels of 5.1 or 7.1. Off by default. "
        "(Switch -lfe 1)")},
    {"edThread", QT_TRANSLATE_NOOP("TOptionTips",
        "How many threads the encoder uses, 0 to 256; 0 (default) means one per processor core. The "
        "output is the same byte for byte. Typing takes digits and the point only. (Switch -threads, left out at 0)")},
    {"cbBitsAlloc", QT_TRANSLATE_NOOP("TOptionTips",
        "How the encoder shares out the bits: More exact (default) searches fully; Fast is quicker: it sends "
        "fewer exponent sets and may land up to three small steps (under 1 dB) below the best. "
        "(Fast: switch -fba 1)")},
    {"cbAudioCoding", QT_TRANSLATE_NOOP("TOptionTips",
        "The output's channels, front/rear: 1+1 two independent channels, 1/0 mono, 2/0 stereo, 3/0, "
        "2/1, 3/1, 2/2, 3/2 (L left, R right, C centre, S surround, SL and SR left and right surround).\n"
        "Without a choice (the default) they are taken from the WAV file; other channel counts are downmixed with "
        "the levels of the Levels page. (Switch -acmod 0 to 7)")},

    {"chInfo1", QT_TRANSLATE_NOOP("TOptionTips",
        "Writes extended bitstream information 1: the preferred stereo downmix and the Lt/Rt and Lo/Ro "
        "mix levels. Off by default. (Switch -xbsi1 1)")},
    {"chInfo2", QT_TRANSLATE_NOOP("TOptionTips",
        "Writes extended bitstream information 2: the Dolby Surround EX and Dolby Headphone modes and "
        "the A/D converter type. Off by default. (Switch -xbsi2 1)")},
    {"cbEXMode", QT_TRANSLATE_NOOP("TOptionTips",
        "Tells a player whether a 2/2 or 3/2 stream is Dolby Surround EX encoded: not indicated "
        "(default), not encoded or encoded. Written only with extended bitstream information 2. "
        "(Switch -dsurexmod 0 to 2)")},
    {"edBandwidth", QT_TRANSLATE_NOOP("TOptionTips",
        "The highest frequency coded, as a code: -1 (default) lets the encoder choose from the bit rate "
        "and narrow it in passages whose treble is too quiet to be heard, or widen it a little for a "
        "few clearly heard high partials; "
        "0 to 60 set it to (73 + 3 x code) x sampling rate / 512 Hz, at 48 kHz from 6.8 kHz (0) to "
        "23.7 kHz (60); -2 lets each frame's bandwidth follow the bits the sound leaves (no coupling). "
        "(Switch -w, left out at -1)")},
    {"cbBlockSwitch", QT_TRANSLATE_NOOP("TOptionTips",
        "Block switching: 512-p (default) always uses the long 512-point transform; 256-p lets blocks "
        "with a sharp attack use two short 256-point transforms, against pre-echo. (256-p: switch -s 1)")},
    {"cbReMatrix", QT_TRANSLATE_NOOP("TOptionTips",
        "Stereo rematrixing: Mid/Side (default) codes similar left and right channels as their sum and "
        "difference where that saves bits; Separate always codes them apart. (Switch -m 0 to 1)")},
    {"cbHeadPhone", QT_TRANSLATE_NOOP("TOptionTips",
        "Tells a player whether a stereo (2/0) stream is Dolby Headphone encoded: not indicated "
        "(default), not encoded or encoded. Written only with extended bitstream information 2. "
        "(Switch -dheadphon 0 to 2)")},
    {"cbConverter", QT_TRANSLATE_NOOP("TOptionTips",
        "The kind of A/D converter the audio was recorded with: Standard (default) or HDCD. Written only "
        "with extended bitstream information 2. (Switch -adconvtyp 0 to 1)")},
};

// A rich text tooltip wraps its lines; the plain text is what screen readers read.
QString AsTooltip(const QString& text)
{
    return QStringLiteral("<p>") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("</p><p>")) +
           QStringLiteral("</p>");
}

void GiveTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(AsTooltip(text));
    widget->setAccessibleDescription(text);
}

} // namespace

void TOptionTips::ApplyTo(QWidget* window)
{
    for (const Tip& tip : Tips) {
        auto* control = window->findChild<QWidget*>(QLatin1String(tip.control));
        Q_ASSERT(control);
        GiveTip(control, tr(tip.text));
    }
    // A caption explains what it names; the units beside a field as well.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() && !label->buddy()->accessibleDescription().isEmpty())
            label->setToolTip(label->buddy()->toolTip());
    window->findChild<QWidget*>(QStringLiteral("InputList"))->setAccessibleDescription(ListTip());
}

QString TOptionTips::ListTooltip()
{
    return AsTooltip(ListTip());
}

QString TOptionTips::ListTip()
{
    return tr("The WAV files to encode, one after another. Add them with the Add button, drop files or "
              "folders here, or name them on the command line. Select a file to see its channels, bit "
              "rate, sampling rate and duration here.");
}
