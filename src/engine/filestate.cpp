#include "engine/filestate.h"

QString FileStateDescription(TFileState state)
{
    switch (state) {
    case TFileState::None: return {};
    case TFileState::Waiting: return QStringLiteral("Waiting");
    case TFileState::Running: return QStringLiteral("Encoding");
    case TFileState::Done: return QStringLiteral("Done");
    case TFileState::DoneWithWarnings: return QStringLiteral("Done with warnings");
    case TFileState::Failed: return QStringLiteral("Failed");
    case TFileState::Stopped: return QStringLiteral("Stopped");
    }
    return {};
}
