#pragma once
#include <QString>

// File-name operations on wide text. A name splits at its last '/'.

// Everything up to and including the last '/'; empty when there is none.
QString ExtractFilePath(const QString& name);
// Everything after the last '/'.
QString ExtractFileName(const QString& name);
// From the last '.' to the end when that dot lies after the last '/'; else empty.
QString ExtractFileExt(const QString& name);
// Replaces the extension (see ExtractFileExt), or appends ext when there is none.
QString ChangeFileExt(const QString& name, const QString& ext);
QString WideLowerCase(const QString& text);
// True when the path names an existing entry that is not a folder.
bool FileExists(const QString& path);
// True when the path names a folder (or a link to one).
bool IsFolder(const QString& path);
// Creates the folder and every missing folder above it; empty when it then exists, else the
// system's reason.
QString MakeFolders(const QString& path);
