#pragma once
#include <QString>

// Where one listed file stands in the batch. None: no batch has touched it yet.
enum class TFileState { None, Waiting, Running, Done, DoneWithWarnings, Failed, Stopped };

// The words a screen reader says for the state; empty for None.
QString FileStateDescription(TFileState state);
