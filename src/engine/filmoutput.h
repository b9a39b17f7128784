#pragma once
#include "media/filefacts.h"

#include <QString>
#include <QStringList>
#include <optional>

// What each run writes: the AC-3 in a file of its own, or a copy of the film with the AC-3
// added after the audio track it was made from, or taking that track's place.
enum class TOutputForm { Ac3File, FilmWithAc3, FilmReplaced };

// The form as the settings file keeps it ("ac3", "film", "film-replaced"), and back.
QString OutputFormKey(TOutputForm form);
std::optional<TOutputForm> OutputFormFromKey(const QString& key);

// The film's container, as the window's title names the choice.
inline constexpr auto FilmExtension = ".mkv";

struct TOutputPlan
{
    QString extension;   // ".ac3" or ".mkv"
    QStringList switches; // what the run needs beyond the options ("-keepsource 0")
};

// The plan for one input: a file known not to be a film (a WAV, music, a voice memo) still
// gets its AC-3 file whatever the form.
TOutputPlan PlanOutput(TOutputForm form, bool knownNotFilm);

// The same from what the file's reading found: nothing while a film is to be written and
// the file has not been read, since only the reading tells a film from music.
std::optional<TOutputPlan> PlanOutputFor(TOutputForm form, const std::optional<TFileFacts>& facts);

// True for a path a film is written to.
bool IsFilmOutputPath(const QString& path);

// The switch that makes the encoder take audio stream `track` (its number among all of the
// file's streams); none without a choice.
QStringList TrackSwitches(std::optional<int> track);
