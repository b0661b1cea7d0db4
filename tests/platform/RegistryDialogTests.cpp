// The designer's component palette, the open dialog's filters and start directory, and
// what the real dialogs do with the folders they list.

#include "StdCtrls.h"
#include "Image.h"
#include "Dialogs.h"
#include "FileDialogShown.h"
#include "Forms.h"
#include "PipeRescue.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(ComponentPalette, PagesListTheirClassesInRegistrationOrder)
{
    // The palette lives as long as the program, so each run uses pages of its own.
    static int run = 0;
    const std::string pageA = "Test Page A" + std::to_string(run);
    const std::string pageB = "Test Page B" + std::to_string(run++);
    RegisterComponents(pageA, {ClassOf<TButton>(), ClassOf<TImage>()});
    RegisterComponents(pageB, {ClassOf<TImage>()});
    RegisterComponents(pageA, {ClassOf<TOpenDialog>()});

    EXPECT_EQ(RegisteredComponents(pageA), (std::vector<std::string>{"TButton", "TImage", "TOpenDialog"}));
    EXPECT_EQ(RegisteredComponents(pageB), std::vector<std::string>{"TImage"});
    EXPECT_TRUE(RegisteredComponents("No Such Page").empty());
}

TEST(ComponentPalette, AClassCreatesItsComponentWithTheOwnerGiven)
{
    TComponent owner(nullptr);
    const TComponentClass buttonClass = ClassOf<TButton>();
    EXPECT_EQ(buttonClass.name, "TButton");
    TComponent* made = buttonClass.create(&owner);
    EXPECT_NE(dynamic_cast<TButton*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), made);
}

TEST(ComponentOwnership, OwnedComponentsGoWithTheirOwnerLastCreatedFirst)
{
    struct Tracked : TComponent {
        Tracked(TComponent* owner, std::vector<int>& log, int id) : TComponent(owner), log_(log), id_(id) {}
        ~Tracked() override { log_.push_back(id_); }
        std::vector<int>& log_;
        int id_;
    };
    std::vector<int> destroyed;
    auto owner = std::make_unique<TComponent>(nullptr);
    new Tracked(owner.get(), destroyed, 1);
    auto* second = new Tracked(owner.get(), destroyed, 2);
    new Tracked(second, destroyed, 21);
    new Tracked(owner.get(), destroyed, 3);

    // A component's own destructor runs first, then what it owns goes, and it leaves
    // its owner's list.
    delete second;
    EXPECT_EQ(destroyed, (std::vector<int>{2, 21}));
    ASSERT_EQ(owner->ComponentCount(), 2);

    owner.reset();
    EXPECT_EQ(destroyed, (std::vector<int>{2, 21, 3, 1}));
}

// ---------------------------------------------------------------------------------

TEST(OpenDialogFilter, PatternsMatchRegardlessOfCase)
{
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Palette files (*.pal)|*.PAL";
    const std::vector<std::string> filters = dialog.NameFilters();
    ASSERT_EQ(filters.size(), 1u);
    const std::string& filter = filters[0];
    EXPECT_EQ(filter.rfind("Palette files (*.pal) (", 0), 0u) << filter;
    EXPECT_NE(filter.find("*.[pP][aA][lL]"), std::string::npos) << filter;

    // The patterns in the last parentheses, as the dialog reads them: a name is listed
    // when any of them matches.
    const auto open = filter.rfind('(');
    const QStringList patterns =
        QString::fromStdString(filter.substr(open + 1, filter.size() - open - 2)).split(' ', Qt::SkipEmptyParts);
    EXPECT_EQ(patterns.value(0), "*.PAL") << "first the pattern as written";
    const auto listed = [&patterns](const char* name) {
        return std::any_of(patterns.begin(), patterns.end(), [name](const QString& pattern) {
            return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch();
        });
    };
    for (const char* name : {"oscfade1.pal", "COLOR1.PAL", "Mixed.Pal"})
        EXPECT_TRUE(listed(name)) << name;
    for (const char* name : {"color1.pa", "color1.palx", "palette.bmp"})
        EXPECT_FALSE(listed(name)) << name;
}

TEST(OpenDialogFilter, SeveralEntriesAndPatternsEachBecomeOneFilter)
{
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Pictures|*.bmp;*.Pal|All|*";
    EXPECT_EQ(dialog.NameFilters(),
              (std::vector<std::string>{"Pictures (*.bmp *.[bB][mM][pP] *.Pal *.[pP][aA][lL])", "All (*)"}));
}

class ForcedDirectory {
public:
    explicit ForcedDirectory(bool force) : saved_(ForceCurrentDirectory) { ForceCurrentDirectory = force; }
    ~ForcedDirectory() { ForceCurrentDirectory = saved_; }

private:
    bool saved_;
};

TEST(OpenDialogDirectory, EmptyInitialDirectoryMeansCurrentOnlyWhenForced)
{
    TOpenDialog dialog(nullptr);
    {
        ForcedDirectory forced(true);
        EXPECT_EQ(dialog.StartDirectory(), QDir::currentPath().toStdString());
    }
    {
        ForcedDirectory forced(false);
        EXPECT_EQ(dialog.StartDirectory(), QDir::homePath().toStdString());
        dialog.InitialDir = "/tmp/palettes";
        EXPECT_EQ(dialog.StartDirectory(), "/tmp/palettes");
    }
}

// The real save dialog, answered by typing a name without its suffix.
TEST(SaveDialog, AsksInItsFolderAndAddsTheDefaultSuffix)
{
    QTemporaryDir folder;
    TSaveDialog dialog(nullptr);
    dialog.Title = "Save Picture";
    dialog.Filter = "PNG images (*.png)|*.png";
    dialog.DefaultExt = "png";
    dialog.InitialDir = folder.path().toStdString();
    dialog.FileName = folder.filePath("eye-diagram.png").toStdString();

    QString title;
    QString proposed;
    bool saving = false;
    bool leftOpen = false;
    const FileDialogShown shown([&](QFileDialog& fileDialog) {
        FileDialogShown::Answer(fileDialog, [&] {
            title = fileDialog.windowTitle();
            saving = fileDialog.acceptMode() == QFileDialog::AcceptSave;
            proposed = fileDialog.selectedFiles().value(0);
            auto* name = fileDialog.findChild<QLineEdit*>("fileNameEdit");
            if (name)
                name->setText("mine"); // as typed
            static_cast<QDialog&>(fileDialog).accept(); // the file dialog's own accept, which adds the suffix
            // A dialog that would not take the answer ends here rather than waiting for a user.
            leftOpen = fileDialog.isVisible();
            if (leftOpen)
                fileDialog.reject();
        });
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(shown.count, 1);
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(title, "Save Picture");
    EXPECT_TRUE(saving);
    EXPECT_EQ(proposed, folder.filePath("eye-diagram.png"));
    EXPECT_EQ(dialog.FileName, folder.filePath("mine.png").toStdString());
}

// Choosing the file type in the real dialog puts the type's ".png" on the name typed, never
// the pattern the case-free listing uses; a name that ends in another suffix without that
// choice gets the dialog's own added: only that format is saved.
TEST(SaveDialog, TheFileTypeBoxKeepsTheSuffixAndAnotherSuffixGetsTheDefaultAdded)
{
    QTemporaryDir folder;
    struct Case {
        QString typed;
        bool typeChosen;
        QString saved;
    };
    const Case cases[] = {
        {"eye-diagram.png", true, "eye-diagram.png"},
        {"picture.jpg", true, "picture.png"},
        {"picture.jpg", false, "picture.jpg.png"},
        {"upper.PNG", false, "upper.PNG"},
        {"plain", false, "plain.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TSaveDialog dialog(nullptr);
        dialog.Title = "Save Picture";
        dialog.Filter = "PNG images (*.png)|*.png";
        dialog.DefaultExt = "png";
        dialog.OnlyDefaultExt = true;
        dialog.FileName = folder.filePath("eye-diagram.png").toStdString();
        bool leftOpen = false;
        const FileDialogShown shown([&](QFileDialog& fileDialog) {
            FileDialogShown::Answer(fileDialog, [&] {
                if (auto* name = fileDialog.findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(c.typed);
                // The user picks the one type there is in the "Files of type" box.
                auto* types = fileDialog.findChild<QComboBox*>("fileTypeCombo");
                if (types && c.typeChosen)
                    emit types->activated(0);
                static_cast<QDialog&>(fileDialog).accept();
                leftOpen = fileDialog.isVisible();
                if (leftOpen)
                    fileDialog.reject();
            });
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_FALSE(leftOpen);
        EXPECT_EQ(dialog.FileName, folder.filePath(c.saved).toStdString());
    }
}

// A window keeps its dialog, and the kept dialog opens each time where it is asked to, with
// the name proposed, not where it was left.
TEST(SaveDialog, AKeptDialogOpensWhereAskedNotWhereItWasLeft)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    TForm window(nullptr);
    QStringList shownIn;
    QStringList proposed;
    int made = 0;
    QPointer<QFileDialog> last;
    const FileDialogShown shown([&](QFileDialog& fileDialog) {
        if (last != &fileDialog) {
            ++made;
            last = &fileDialog;
        }
        FileDialogShown::Answer(fileDialog, [&] {
            shownIn << fileDialog.directory().absolutePath();
            proposed << fileDialog.selectedFiles().value(0);
            fileDialog.setDirectory(elsewhere.path()); // a look around, and no save after all
            fileDialog.reject();
        });
    });
    for (int round = 0; round < 2; ++round) {
        TSaveDialog dialog(&window);
        dialog.Title = "Save Picture";
        dialog.Filter = "PNG images (*.png)|*.png";
        dialog.DefaultExt = "png";
        dialog.InitialDir = folder.path().toStdString();
        dialog.FileName = "eye-diagram.png";
        EXPECT_FALSE(dialog.Execute());
    }
    EXPECT_EQ(made, 1);
    const QString name = folder.filePath("eye-diagram.png");
    EXPECT_EQ(shownIn.join(' ').toStdString(), (folder.path() + ' ' + folder.path()).toStdString());
    EXPECT_EQ(proposed.join(' ').toStdString(), (name + ' ' + name).toStdString());
}

// Names of the entries in folder that anything opened or read since the last call, as the
// kernel reports them; the folder's own listing does not count.
class EntryReads {
public:
    explicit EntryReads(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            watching_ = inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~EntryReads()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    EntryReads(const EntryReads&) = delete;
    EntryReads& operator=(const EntryReads&) = delete;

    bool Watching() const { return watching_; }

    QStringList Take()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd_, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && !names.contains(QString::fromLocal8Bit(event->name)))
                    names << QString::fromLocal8Bit(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return names;
    }

private:
    int fd_;
    bool watching_ = false;
};

// Every entry of a folder the dialog lists is shown with a type taken from its name, and
// none is opened to find out: not a pipe, which would hold the window until something
// writes to it, nor a file whose name says nothing of what it holds. The window answers
// while the dialog shows the folder.
TEST(FileDialogListing, ShowsEveryEntryWithATypeFromItsNameAndOpensNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray pngSignature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (const char* name : {"picture.png", "unnamed"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngSignature);
    }
    const std::string pipe = folder.filePath("pipe").toStdString();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EntryReads reads(folder.path());
    ASSERT_TRUE(reads.Watching());
    PipeRescue rescue(pipe);

    TForm window(nullptr); // whose dialog the program would use
    TOpenDialog dialog(&window);
    dialog.InitialDir = folder.path().toStdString();
    const QString canonicalFolder = QFileInfo(folder.path()).canonicalFilePath();
    QStringList listed;
    QString pictureType, unnamedType;
    QStringList opened;
    bool answered = false;
    const FileDialogShown shown([&](QFileDialog& fileDialog) {
        auto* model = fileDialog.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // Connected before exec's loop runs, so before the listing can arrive.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &fileDialog, [&, model](const QString& path) {
            if (QFileInfo(path).canonicalFilePath() != canonicalFolder)
                return;
            // Queued behind whatever the listing posted: it runs only if the window answers.
            FileDialogShown::Answer(fileDialog, [&, model] {
                answered = true;
                const QModelIndex root = model->index(folder.path());
                for (int row = 0; row < model->rowCount(root); ++row)
                    listed << model->fileName(model->index(row, 0, root));
                pictureType = model->type(model->index(folder.filePath("picture.png")));
                unnamedType = model->type(model->index(folder.filePath("unnamed")));
                opened = reads.Take();
                fileDialog.reject();
            });
        });
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(rescue.Finish()) << "the listing waited on the pipe";
    ASSERT_TRUE(answered);
    listed.sort();
    EXPECT_EQ(listed.join(' ').toStdString(), "picture.png pipe unnamed");
    EXPECT_EQ(opened.join(' ').toStdString(), "") << "opened or read";
    EXPECT_TRUE(pictureType.contains("PNG")) << pictureType.toStdString();
    EXPECT_FALSE(unnamedType.contains("PNG")) << unnamedType.toStdString();
}

} // namespace
