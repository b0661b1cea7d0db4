// The real file dialogs as a user meets them: the completion list of a typed name goes with
// the dialog, a folder can be proposed without a name, and a save dialog for several image
// formats keeps the suffixes of all of them.

#include "Dialogs.h"
#include "FileDialogShown.h"
#include "Forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

void MakeFiles(const QTemporaryDir& folder, const QStringList& names)
{
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1024, '\0'));
    }
}

// Load Palette's dialog, proposing folder with no name.
void ProposePaletteFolder(TOpenDialog& dialog, const QTemporaryDir& folder)
{
    dialog.Title = "Open Palette File";
    dialog.Filter = "Palette files (*.pal)|*.PAL";
    dialog.FileName = folder.path().toStdString() + "/";
}

// A name typed into the kept open dialog brings up its completion list; Enter chooses the
// name and closes the dialog, and the list goes with it, every time the dialog is used.
// Left open, it stayed over the window and took the next keys meant for it.
TEST(FileDialogCompletion, TheCompletionListClosesWithTheDialog)
{
    QTemporaryDir folder;
    MakeFiles(folder, {"amber.pal", "thermal.pal", "three.pal"});
    TForm window(nullptr);
    window.Show();
    bool listed = false;
    bool listShown = false;
    bool listShownAfter = true;
    QPointer<QWidget> list;
    const FileDialogShown shown([&](QFileDialog& fileDialog) {
        FileDialogShown::Answer(fileDialog, [&] {
            auto* name = fileDialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            ASSERT_NE(name->completer(), nullptr);
            list = name->completer()->popup();
            // The dialog lists its folder on a thread of its own; a name typed before the
            // listing is in gets no list, and the list does not come up when it arrives.
            auto* files = fileDialog.findChild<QFileSystemModel*>();
            ASSERT_NE(files, nullptr);
            listed = QTest::qWaitFor(
                [&] { return files->rowCount(files->index(folder.path())) == 3; }, 10000);
            name->setFocus();
            QTest::keyClicks(name, "th");
            listShown = QTest::qWaitFor([&] { return list && list->isVisible(); }, 10000);
            QTest::keyClicks(name, "ermal.pal");
            QTest::keyClick(name, Qt::Key_Return);
            if (fileDialog.isVisible())
                fileDialog.reject(); // a dialog that did not take Enter ends here
        });
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TOpenDialog dialog(&window);
        ProposePaletteFolder(dialog, folder);
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FileName, folder.filePath("thermal.pal").toStdString());
        ASSERT_TRUE(listed) << "the folder was never listed";
        ASSERT_TRUE(listShown) << "the completion list never came up";
        QApplication::processEvents();
        listShownAfter = list && list->isVisible();
        EXPECT_FALSE(listShownAfter) << "the completion list stayed after the dialog";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Completed again once the dialog is gone, as when the folder's listing comes late.
        ASSERT_TRUE(list);
        list->show();
        QApplication::processEvents();
        EXPECT_FALSE(list->isVisible()) << "the completion list came back without its dialog";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_EQ(shown.count, 2);
}

// A proposed name that ends in a separator opens the dialog in that folder with no name
// typed, not with the folder selected as the name, and not with the last name typed.
TEST(FileDialogProposal, AFolderIsProposedWithNoName)
{
    QTemporaryDir folder;
    MakeFiles(folder, {"amber.pal"});
    TForm window(nullptr);
    QString shownIn;
    QString typed = "not read";
    const FileDialogShown shown([&](QFileDialog& fileDialog) {
        FileDialogShown::Answer(fileDialog, [&] {
            shownIn = fileDialog.directory().absolutePath();
            if (auto* name = fileDialog.findChild<QLineEdit*>("fileNameEdit")) {
                typed = name->text();
                name->setText("typed-before.pal"); // left there by this use
            }
            fileDialog.reject();
        });
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TOpenDialog dialog(&window);
        ProposePaletteFolder(dialog, folder);
        EXPECT_FALSE(dialog.Execute());
        EXPECT_EQ(shownIn.toStdString(), folder.path().toStdString());
        EXPECT_EQ(typed.toStdString(), "");
    }
}

// With other suffixes allowed, a name typed with one of them keeps it (in any case); any
// other suffix, or none, gets the default one.
TEST(SaveDialog, OtherAllowedSuffixesAreKeptAndAnythingElseGetsTheDefault)
{
    QTemporaryDir folder;
    struct Case {
        QString typed;
        QString saved;
    };
    const Case cases[] = {
        {"eye.png", "eye.png"},    {"eye.jpg", "eye.jpg"},         {"eye.JPEG", "eye.JPEG"},
        {"eye.bmp", "eye.bmp"},    {"eye.xyz", "eye.xyz.png"},     {"eye", "eye.png"},
        {"eye.jpg.txt", "eye.jpg.txt.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TSaveDialog dialog(nullptr);
        dialog.Title = "Save Picture";
        dialog.Filter = "PNG images (*.png)|*.png";
        dialog.DefaultExt = "png";
        dialog.OnlyDefaultExt = true;
        dialog.OtherExts = {"jpg", "jpeg", "bmp"};
        dialog.FileName = folder.filePath("eye-diagram.png").toStdString();
        const FileDialogShown shown([&](QFileDialog& fileDialog) {
            FileDialogShown::Answer(fileDialog, [&] {
                if (auto* name = fileDialog.findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(c.typed);
                static_cast<QDialog&>(fileDialog).accept();
                if (fileDialog.isVisible())
                    fileDialog.reject();
            });
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FileName, folder.filePath(c.saved).toStdString());
    }
}

// A name typed with a suffix no format has gets the default one added whichever way the
// user confirms it: Enter in the name, or the Save button. Enter wrote PNG bytes under the
// typed name, the button a name ending in .png.
TEST(SaveDialog, ATypedUnknownSuffixGetsTheDefaultByEnterAsByTheButton)
{
    QTemporaryDir folder;
    enum class Confirm { Enter, Button };
    for (const Confirm confirm : {Confirm::Enter, Confirm::Button})
    for (const QString& typed : {QString("shot.xyz"), folder.filePath("shot.xyz")}) {
        SCOPED_TRACE(confirm == Confirm::Enter ? "Enter" : "Save button");
        SCOPED_TRACE(typed.toStdString());
        TSaveDialog dialog(nullptr);
        dialog.Title = "Save Picture";
        dialog.Filter = "PNG images (*.png)|*.png";
        dialog.DefaultExt = "png";
        dialog.OnlyDefaultExt = true;
        dialog.OtherExts = {"jpg", "bmp"};
        dialog.FileName = folder.filePath("eye-diagram.png").toStdString();
        const FileDialogShown shown([&](QFileDialog& fileDialog) {
            FileDialogShown::Answer(fileDialog, [&] {
                auto* name = fileDialog.findChild<QLineEdit*>("fileNameEdit");
                auto* buttons = fileDialog.findChild<QDialogButtonBox*>();
                if (!name || !buttons) {
                    fileDialog.reject();
                    return;
                }
                // Typed as a user types, into the name box of the active dialog.
                QApplication::setActiveWindow(&fileDialog);
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, typed);
                // What was typed names no file: the completion list, if the typing opened
                // it, has nothing to offer, and the user sees it go before confirming.
                if (QCompleter* completer = name->completer())
                    completer->popup()->hide();
                if (confirm == Confirm::Enter)
                    QTest::keyClick(name, Qt::Key_Return);
                else
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
                if (fileDialog.isVisible())
                    fileDialog.reject();
            });
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FileName, folder.filePath("shot.xyz.png").toStdString());
    }
}

} // namespace
