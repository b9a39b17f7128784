#pragma once
#include <QString>

// What stat says of a name before anything opens it: a pipe opened for reading waits for a
// writer, so only regular files are ever handed to a reader that opens without O_NONBLOCK.
enum class TFileKind { Regular, Missing, Denied, Unreadable, Folder, Other };

TFileKind KindOfFile(const QString& fileName);
inline bool IsRegularFile(const QString& fileName) { return KindOfFile(fileName) == TFileKind::Regular; }
