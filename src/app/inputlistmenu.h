#pragma once
#include <QObject>
#include <QPoint>
#include <QString>

class QListWidget;
class QMenu;

// The input list's context menu, offered by a right click or the menu key: "Добавить папку…"
// lists every input file of a folder and its sub-folders, each keeping its place in that
// folder's tree. Those who serve the entries add their items through AboutToShow.
class TInputListMenu : public QObject
{
    Q_OBJECT

public:
    static QString AddFolderCaption() { return tr("Добавить папку…"); }
    static QString AddFolderToolTip()
    {
        return tr("Добавляет все звуковые и видеофайлы папки и её подпапок; их выходные файлы "
                  "повторяют дерево папки в выходной папке");
    }

    explicit TInputListMenu(QListWidget* list);

signals:
    void AddFolder();
    // The menu is about to open; row is the entry it is for (the one under the click, else the
    // selected one when the menu key opened it), -1 when there is none.
    void AboutToShow(QMenu* menu, int row);

private:
    void ShowAt(const QPoint& pos);

    QListWidget* m_list;
};
