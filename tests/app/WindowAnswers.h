#pragma once

// How the app tests answer the file dialogs, work the picture's menu and read the message
// boxes, as a user would and with one way of each.

#include "Dialogs.h"
#include "Forms.h"
#include "MainForm.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

// While it lives, answers every save dialog with fileName, or cancels it when that is
// empty, and keeps what each asked.
class SaveAnswer {
public:
    explicit SaveAnswer(std::string fileName)
    {
        SetSaveDialogAnswer([this, fileName](TSaveDialog& dialog) {
            asked.push_back({dialog.Title, dialog.Filter, dialog.InitialDir, dialog.FileName, dialog.OtherExts});
            if (fileName.empty())
                return false;
            dialog.FileName = fileName;
            return true;
        });
    }
    ~SaveAnswer() { SetSaveDialogAnswer(nullptr); }
    SaveAnswer(const SaveAnswer&) = delete;
    SaveAnswer& operator=(const SaveAnswer&) = delete;

    struct Asked {
        std::string title, filter, folder, proposed;
        std::vector<std::string> otherExts;
    };
    std::vector<Asked> asked;
};

// While it lives, answers every open dialog with fileName, or cancels it when that is
// empty, and keeps the name it proposed last.
class OpenAnswer {
public:
    explicit OpenAnswer(std::string fileName)
    {
        SetOpenDialogAnswer([this, fileName](TOpenDialog& dialog) {
            ++asked;
            proposed = dialog.FileName;
            if (fileName.empty())
                return false;
            dialog.FileName = fileName;
            return true;
        });
    }
    ~OpenAnswer() { SetOpenDialogAnswer(nullptr); }
    OpenAnswer(const OpenAnswer&) = delete;
    OpenAnswer& operator=(const OpenAnswer&) = delete;

    int asked = 0;
    std::string proposed;
};

// The picture's menu opened with the Menu key in the main window; null if none opened.
inline QMenu* OpenPictureMenu()
{
    QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_Menu);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The entry of menu with that caption; null if there is none.
inline QAction* EntryOf(const QMenu* menu, const QString& caption)
{
    for (QAction* action : menu->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

// Opens the picture's menu and chooses caption in it, or in its submenu when one is
// named ("Display"). False, with the menu closed, when there is no such entry.
inline bool ChooseFromPictureMenu(const QString& caption, const QString& submenu = {})
{
    QMenu* menu = OpenPictureMenu();
    if (!menu)
        return false;
    const QMenu* in = menu;
    if (!submenu.isEmpty()) {
        QAction* entry = EntryOf(menu, submenu);
        in = entry ? entry->menu() : nullptr;
    }
    QAction* chosen = in ? EntryOf(in, caption) : nullptr;
    menu->close();
    if (chosen)
        chosen->trigger();
    return chosen != nullptr;
}

// Closes every message box up, and gives their texts.
inline std::vector<std::string> CloseMessageBoxes()
{
    std::vector<std::string> texts;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            texts.push_back(box->text().toStdString());
            box->close();
        }
    return texts;
}

// The next message box that opens, modal or not, is closed as soon as it is up, its text
// put in said.
inline void CloseNextMessageBox(QString& said)
{
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [watch, &said] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                said = box->text();
                box->close();
                watch->deleteLater();
                watch->stop();
            }
    });
    watch->start(0);
}
