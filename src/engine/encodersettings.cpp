#include "engine/encodersettings.h"

#include <cstring>

namespace {

QStringList TwoDigitLevels()
{
    QStringList levels;
    for (int i = 0; i <= 31; ++i)
        levels << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return levels;
}

// The extended mix levels of codes 0 to 7 (code 1 is +1.5 dB); item 7 carries a trailing
// blank in some lists.
QStringList ExtendedMixLevels(const QString& minusInf)
{
    return {"+ 3.0 dB", "+ 1.5 dB", "   0.0 dB", "-  1.5 dB", "-  3.0 dB", "-  4.5 dB", "-  6.0 dB", minusInf};
}

// The words are marked for translation: the window shows every item through
// QCoreApplication::translate("EncoderSettings", item), the numbers and levels untranslated.
QString Word(const char* text)
{
    return QString::fromUtf8(text);
}

std::vector<PickList> MakePickLists()
{
    const QString ignore = Word(QT_TRANSLATE_NOOP("EncoderSettings", "Игнорировать"));
    return {
        {"cbCBR", {"32", "40", "48", "56", "64", "80", "96", "112", "128", "160", "192", "224", "256", "320",
                   "384", "448", "512", "576", "640"}, 14},
        {"cbDRC",
         {Word(QT_TRANSLATE_NOOP("EncoderSettings", "Музыка Light")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Музыка Std")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Фильм Light")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Фильм Std")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Речь")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Нет"))},
         5},
        {"cbDiagNorm", TwoDigitLevels(), 31},
        {"cbStereoDown",
         {ignore, Word(QT_TRANSLATE_NOOP("EncoderSettings", "Объединенное стерео")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Стерео"))},
         0},
        {"cbDolbySur",
         {ignore, Word(QT_TRANSLATE_NOOP("EncoderSettings", "Отключить")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Включить"))},
         0},
        {"cbCenterMix1", {"-  3.0 dB", "-  4.5 dB", "-  6.0 dB"}, 0},
        {"cbCenterMix2", ExtendedMixLevels("-   inf dB"), 4},
        {"cbCenterMix3", ExtendedMixLevels("-   inf dB "), 4},
        {"cbSurroundMix1", {"-  3.0 dB", "-  6.0 dB", "   0.0 dB  "}, 0},
        {"cbSurroundMix2", ExtendedMixLevels("-   inf dB "), 4},
        {"cbSurroundMix3", ExtendedMixLevels("-   inf dB "), 4},
        {"cbAudioCoding", {"1+1 (Ch1, Ch2)", "1/0 (C)", "2/0 (L,R)", "3/0 (L,R,C)", "2/1 (L,R,S)", "3/1 (L,R,C,S)",
                           "2/2 (L,R,SL,SR)", "3/2 (L,R,C,SL,SR)",
                           Word(QT_TRANSLATE_NOOP("EncoderSettings", "Не выбрано"))}, 8},
        {"cbBitsAlloc",
         {Word(QT_TRANSLATE_NOOP("EncoderSettings", "Более точно")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Быстро"))},
         0},
        {"cbEXMode",
         {ignore, Word(QT_TRANSLATE_NOOP("EncoderSettings", "Не кодир. DS EX")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Кодиров. DS EX"))},
         0},
        {"cbBlockSwitch", {"512-p", "256-p"}, 0},
        {"cbReMatrix", {Word(QT_TRANSLATE_NOOP("EncoderSettings", "Независимо")), "Mid/Side"}, 1},
        {"cbHeadPhone",
         {ignore, Word(QT_TRANSLATE_NOOP("EncoderSettings", "Не кодир. HeadPhone")),
          Word(QT_TRANSLATE_NOOP("EncoderSettings", "Кодиров. HeadPhone"))},
         0},
        {"cbConverter", {Word(QT_TRANSLATE_NOOP("EncoderSettings", "Стандарт")), "HDCD"}, 0},
    };
}

} // namespace

const std::vector<PickList>& OptionPickLists()
{
    static const std::vector<PickList> lists = MakePickLists();
    return lists;
}

const QStringList& PickListItems(const char* control)
{
    static const QStringList none;
    for (const PickList& list : OptionPickLists())
        if (std::strcmp(list.control, control) == 0)
            return list.items;
    return none;
}
