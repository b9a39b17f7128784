#pragma once
#include <QByteArray>
#include <QFlags>
#include <QObject>
#include <QPointer>

#include <functional>

class QFileDialog;
class QWidget;

enum TOpenDirOption : quint8 {
    odShowDir = 0x01,
    odShowComputer = 0x02,
    odShowPrinter = 0x04,
    odShowFiles = 0x08,
};
Q_DECLARE_FLAGS(TOpenDirOptions, TOpenDirOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenDirOptions)

enum TOpenDirOptionEx : quint8 {
    odxShowExtendDlg = 0x01,
};
Q_DECLARE_FLAGS(TOpenDirOptionsEx, TOpenDirOptionEx)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenDirOptionsEx)

// The folder browser: a modal, non-native QFileDialog that lets the user pick a
// folder and remembers it in Path (8-bit, the locale's encoding), so the next
// browse opens on it.
//
// Options and OptionsEx only ever add bits to the flag word ulFlags(), which is what
// the browser follows: bfIncludeFiles shows files beside the folders; the other bits
// are kept as data (Qt's dialog always browses the file system and always has an edit
// box).
//
// Execute() runs the dialog's own modal loop. To answer it without a user, let a
// QTimer find QApplication::activeModalWidget() (or Handle()) once Execute() has
// started, and press its buttons or keys; OnCreate runs just before the dialog shows.
// Each instance runs its own browse: several instances may live side by side.
class TOpenDirDialog : public QObject
{
    Q_OBJECT

public:
    // Bits of the flag word.
    static constexpr quint32 bfReturnOnlyFsDirs = 0x0001;
    static constexpr quint32 bfEditBox = 0x0010;
    static constexpr quint32 bfNewDialogStyle = 0x0040;
    static constexpr quint32 bfBrowseForComputer = 0x1000;
    static constexpr quint32 bfBrowseForPrinter = 0x2000;
    static constexpr quint32 bfIncludeFiles = 0x4000;

    // owner: the window the browser is modal to (may be null).
    explicit TOpenDirDialog(QWidget* owner = nullptr);

    QByteArray Title() const { return m_title; }
    void setTitle(const QByteArray& title) { m_title = title; }
    QByteArray Path() const { return m_path; }
    void setPath(const QByteArray& path) { m_path = path; }

    TOpenDirOptions Options() const { return m_options; }
    void setOptions(TOpenDirOptions options);
    TOpenDirOptionsEx OptionsEx() const { return m_optionsEx; }
    void setOptionsEx(TOpenDirOptionsEx options);
    quint32 ulFlags() const { return m_flags; }

    // The dialog of the browse running now or run last; null once that dialog is gone.
    QPointer<QFileDialog> Handle() const { return m_handle; }

    // Shows the browser. True when the user confirmed a folder: Path is then that
    // folder, without a trailing '/' except for the root "/". False leaves Path alone.
    bool Execute();

    // Called once the browser is set up, before it shows.
    std::function<void(TOpenDirDialog& sender)> OnCreate;
    // Called on every change of the browser's selection, with its path.
    std::function<void(TOpenDirDialog& sender, const QByteArray& path)> OnChange;

private:
    QPointer<QWidget> m_owner;
    QPointer<QFileDialog> m_handle;
    QByteArray m_path;
    QByteArray m_title;
    TOpenDirOptions m_options;
    TOpenDirOptionsEx m_optionsEx;
    quint32 m_flags = 0;
};
