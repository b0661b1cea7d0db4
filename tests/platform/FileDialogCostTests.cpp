// What the real file dialogs cost the program over many answers: a window makes its dialog
// of a kind once, and what the program holds after the first few answers is all it holds.

#include "Dialogs.h"
#include "FileDialogShown.h"
#include "Forms.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <malloc.h>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime counts what goes through its allocator; the C library's counts
// then see nothing.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes allocated and not yet freed, as the allocator in use counts them.
long long HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long long>(heap.uordblks + heap.hblkhd);
#endif
}

// The heap in use once the dialog's folder listing, which comes in from a thread of its own,
// has stopped changing it: a reading taken while a listing is still arriving measures how
// busy the machine is, not what the program holds.
long long SettledHeapInUse()
{
    long long last = HeapInUse();
    for (int unchanged = 0, polls = 0; unchanged < 5 && polls < 200; ++polls) {
        QTest::qWait(10);
        const long long now = HeapInUse();
        unchanged = now == last ? unchanged + 1 : 0;
        last = now;
    }
    return last;
}

struct DialogKind {
    const char* name;
    bool save;
};

class FileDialogCost : public ::testing::TestWithParam<DialogKind> {};

// Each answer comes once the dialog is on the screen, as a user's would, and the dialogs are
// asked for as the program asks: a new dialog component each time, owned by the window.
TEST_P(FileDialogCost, FiftyMoreAnswersHoldNoMoreThanATenthOfWhatTheFirstFewTook)
{
    const DialogKind kind = GetParam();
    QTemporaryDir folder;
    const QString chosen = folder.filePath(kind.save ? "eye-diagram.png" : "colours.pal");
    TForm form(nullptr);
    int made = 0;
    bool leftOpen = false;
    QPointer<QFileDialog> last;
    const FileDialogShown shown([&](QFileDialog& dialog) {
        if (last != &dialog) {
            ++made;
            last = &dialog;
        }
        FileDialogShown::Answer(dialog, [&] {
            if (QTest::qWaitForWindowExposed(&dialog))
                dialog.repaint();
            dialog.selectFile(chosen);
            static_cast<QDialog&>(dialog).accept();
            leftOpen |= dialog.isVisible();
            if (dialog.isVisible())
                dialog.reject();
        });
    });
    const auto answer = [&] {
        if (kind.save) {
            TSaveDialog dialog(&form);
            dialog.Title = "Save Picture";
            dialog.Filter = "PNG images (*.png)|*.png";
            dialog.DefaultExt = "png";
            dialog.InitialDir = folder.path().toStdString();
            dialog.FileName = chosen.toStdString();
            return dialog.Execute();
        }
        TOpenDialog dialog(&form);
        dialog.Title = "Open Palette File";
        dialog.Filter = "Palette files (*.pal)|*.PAL";
        dialog.FileName = chosen.toStdString();
        return dialog.Execute();
    };

    const long long before = SettledHeapInUse();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(answer());
    const long long afterFirstFew = SettledHeapInUse();
    const qsizetype widgets = QApplication::allWidgets().size();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(answer());

    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(shown.count, 53);
    EXPECT_EQ(made, 1) << "file dialogs made";
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_LT(SettledHeapInUse() - afterFirstFew, (afterFirstFew - before) / 10)
        << "the first few took " << afterFirstFew - before << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileDialogCost,
                         ::testing::Values(DialogKind{"Save", true}, DialogKind{"Open", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
