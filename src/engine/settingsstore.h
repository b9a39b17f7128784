#pragma once
#include "engine/encodersettings.h"
#include "engine/filmoutput.h"
#include "engine/target.h"

#include <QByteArray>
#include <QString>

// What the window remembers from one start to the next.
struct TRememberedState
{
    EncoderSettings options;
    TTarget target = TTarget::AsSet;
    TOutputForm outputForm = TOutputForm::Ac3File;
    QString outputFolder;
    bool outputFollowsFiles = false; // the program filled it in from a listed file
    QString addFolder;          // where the Add dialog was last used
    QByteArray browseFolder;    // the folder browser's last folder, 8-bit as the browser keeps it
    QByteArray windowGeometry;  // as QWidget::saveGeometry gives it; empty: the designed size

    bool operator==(const TRememberedState&) const = default;
};

// Keeps the remembered state in an INI file. A missing, empty or unreadable file gives the
// defaults; a single damaged or out-of-range value gives that value's default.
class TSettingsStore
{
public:
    explicit TSettingsStore(QString filePath = DefaultPath());

    // The user's config folder (XDG_CONFIG_HOME, else ~/.config), then zarvogui/zarvogui.conf.
    static QString DefaultPath();
    QString FilePath() const { return m_path; }

    TRememberedState Load() const;
    // True when the file was written.
    bool Save(const TRememberedState& state) const;

private:
    QString m_path;
};
