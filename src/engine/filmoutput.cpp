#include "engine/filmoutput.h"

#include "util/filenames.h"

QString OutputFormKey(TOutputForm form)
{
    switch (form) {
    case TOutputForm::Ac3File: return QStringLiteral("ac3");
    case TOutputForm::FilmWithAc3: return QStringLiteral("film");
    case TOutputForm::FilmReplaced: return QStringLiteral("film-replaced");
    }
    return QStringLiteral("ac3");
}

std::optional<TOutputForm> OutputFormFromKey(const QString& key)
{
    for (TOutputForm form : {TOutputForm::Ac3File, TOutputForm::FilmWithAc3, TOutputForm::FilmReplaced})
        if (key == OutputFormKey(form))
            return form;
    return std::nullopt;
}

TOutputPlan PlanOutput(TOutputForm form, bool knownNotFilm)
{
    if (form == TOutputForm::Ac3File || knownNotFilm)
        return {QStringLiteral(".ac3"), {}};
    if (form == TOutputForm::FilmReplaced)
        return {QLatin1String(FilmExtension), {QStringLiteral("-keepsource"), QStringLiteral("0")}};
    return {QLatin1String(FilmExtension), {}};
}

std::optional<TOutputPlan> PlanOutputFor(TOutputForm form, const std::optional<TFileFacts>& facts)
{
    if (form == TOutputForm::Ac3File)
        return PlanOutput(form, true);
    if (!facts)
        return std::nullopt;
    return PlanOutput(form, facts->KnownNotFilm());
}

bool IsFilmOutputPath(const QString& path)
{
    return ExtractFileExt(path).compare(QLatin1String(FilmExtension), Qt::CaseInsensitive) == 0;
}

QStringList TrackSwitches(std::optional<int> track)
{
    if (!track)
        return {};
    return {QStringLiteral("-track"), QString::number(*track)};
}
