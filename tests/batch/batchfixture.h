#pragma once
// The real window with the stand-in encoder beside it, its dialogs answered by FakeDialogs.
#include "app/UMain.h"
#include "../window/fakedialogs.h"
#include "standin/standin.h"
#include "standin/standinlog.h"

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class BatchFixture
{
public:
    QTemporaryDir tmp;
    QString encoderDir, outDir, logPath, scriptPath, signalPath;
    FakeDialogs::State dialogs;
    std::unique_ptr<TMainForm> form;
    QListWidget* list = nullptr;

    // Once per test program: the stand-in in place and its logs named.
    bool Prepare()
    {
        encoderDir = tmp.path() + "/bin/";
        outDir = tmp.path() + "/out/";
        logPath = tmp.path() + "/runs.log";
        scriptPath = tmp.path() + "/script.txt";
        signalPath = tmp.path() + "/signals.log";
        QDir().mkpath(encoderDir);
        qputenv("ZARVO_STANDIN_LOG", logPath.toLocal8Bit());
        qputenv("ZARVO_STANDIN_SCRIPT", scriptPath.toLocal8Bit());
        qputenv("ZARVO_STANDIN_SIGNALS", signalPath.toLocal8Bit());
        return tmp.isValid() && !InstallStandin(tmp.path() + "/bin").isEmpty();
    }

    // Before each test: fresh logs and output folder, a new window.
    bool OpenWindow()
    {
        QFile::remove(logPath);
        QFile::remove(signalPath);
        QDir(outDir).removeRecursively();
        QDir().mkpath(outDir);
        Script("output AC3\n");
        dialogs = {};
        form = std::make_unique<TMainForm>(std::make_unique<FakeDialogs>(dialogs));
        form->setEncoderFolder(encoderDir);
        form->show();
        list = form->findChild<QListWidget*>("InputList");
        form->findChild<QLineEdit*>("edOutput")->setText(outDir);
        return QTest::qWaitForWindowExposed(form.get());
    }

    void Script(const QByteArray& text)
    {
        QFile f(scriptPath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
    }

    // An (empty) input file of that name; its full path.
    QString Input(const QString& name)
    {
        const QString path = tmp.path() + "/in/" + name;
        QDir().mkpath(tmp.path() + "/in");
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    }

    void AddEntries(const QStringList& names)
    {
        for (const QString& name : names)
            list->addItem(Input(name));
        EncodeButton()->setEnabled(true);
    }

    QPushButton* EncodeButton() const { return form->findChild<QPushButton*>("btEncode"); }
    void Encode() { QTest::mouseClick(EncodeButton(), Qt::LeftButton); }
    bool Finished() const { return !dialogs.messages.isEmpty(); }
    QList<StandinRun> Runs() const { return ReadStandinLog(logPath); }

    // What a screen reader says about each entry's state.
    QStringList States() const
    {
        QStringList states;
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
        for (int i = 0; view && i < view->childCount(); ++i)
            states << view->child(i)->text(QAccessible::Description);
        return states;
    }

    // The signals the stand-in recorded, as "PID SIGNAL" lines.
    QStringList RecordedSignals() const
    {
        QFile f(signalPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};
