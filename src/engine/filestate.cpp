#include "engine/filestate.h"

#include <QCoreApplication>

QString FileStateDescription(TFileState state)
{
    switch (state) {
    case TFileState::None: return {};
    case TFileState::Waiting: return QCoreApplication::translate("TFileState", "Waiting");
    case TFileState::Running: return QCoreApplication::translate("TFileState", "Encoding");
    case TFileState::Done: return QCoreApplication::translate("TFileState", "Done");
    case TFileState::DoneWithWarnings: return QCoreApplication::translate("TFileState", "Done with warnings");
    case TFileState::Failed: return QCoreApplication::translate("TFileState", "Failed");
    case TFileState::Stopped: return QCoreApplication::translate("TFileState", "Stopped");
    }
    return {};
}
