#pragma once
// Where the tests find the stand-in encoder, and how they put it in place of the real one.
#include <QCoreApplication>
#include <QFile>
#include <QString>

// The stand-in is built next to the test executables.
inline QString StandinProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/zarvo-standin");
}

// Links the stand-in into folder under the name the program looks for; gives the link's path,
// or an empty string when the link could not be made.
inline QString InstallStandin(const QString& folder, const QString& name = QStringLiteral("zarvo.exe"))
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile::remove(path);
    return QFile::link(StandinProgram(), path) ? path : QString();
}
