// The designer's component palette, and the open dialog's filters and start directory.

#include "StdCtrls.h"
#include "Image.h"
#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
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

    // The pattern in the last parentheses, as the dialog reads it.
    const auto open = filter.rfind('(');
    const QString pattern = QString::fromStdString(filter.substr(open + 1, filter.size() - open - 2));
    const QRegularExpression matcher(QRegularExpression::wildcardToRegularExpression(pattern));
    for (const char* name : {"oscfade1.pal", "COLOR1.PAL", "Mixed.Pal"})
        EXPECT_TRUE(matcher.match(name).hasMatch()) << name;
    for (const char* name : {"color1.pa", "color1.palx", "palette.bmp"})
        EXPECT_FALSE(matcher.match(name).hasMatch()) << name;
}

TEST(OpenDialogFilter, SeveralEntriesAndPatternsEachBecomeOneFilter)
{
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Pictures|*.bmp;*.Pal|All|*";
    EXPECT_EQ(dialog.NameFilters(), (std::vector<std::string>{"Pictures (*.[bB][mM][pP] *.[pP][aA][lL])", "All (*)"}));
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
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = shown ? shown->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name || !title.isEmpty())
            return;
        title = shown->windowTitle();
        saving = shown->acceptMode() == QFileDialog::AcceptSave;
        proposed = shown->selectedFiles().value(0);
        name->setText("mine"); // as typed
        static_cast<QDialog*>(shown)->accept(); // the file dialog's own accept, which adds the suffix
    });
    poll.start();
    // Ends a dialog that was never answered, so that a failure cannot hang the run.
    QTimer::singleShot(15000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(title, "Save Picture");
    EXPECT_TRUE(saving);
    EXPECT_EQ(proposed, folder.filePath("eye-diagram.png"));
    EXPECT_EQ(dialog.FileName, folder.filePath("mine.png").toStdString());
}

} // namespace
