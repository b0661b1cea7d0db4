#pragma once

// The open-file dialog.

#include "Classes.h"

#include <functional>
#include <string>
#include <vector>

// With this set, a dialog whose initial directory is empty starts in the current
// directory; without it, in the user's home directory.
extern bool ForceCurrentDirectory;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner);
    static const char* ClassName() { return "TOpenDialog"; }

    std::string Title;
    // "Shown text|pattern" pairs joined by '|', e.g. "Palette files (*.pal)|*.PAL".
    // Patterns match regardless of case.
    std::string Filter;
    std::string FileName;
    std::string InitialDir;

    // Shows the dialog modally; true when a file name was confirmed, which FileName
    // then holds with its path.
    bool Execute();

    // The directory the dialog opens in.
    std::string StartDirectory() const;
    // The name filters the dialog lists, in its own "text (patterns)" form.
    std::vector<std::string> NameFilters() const;
};

// While set, Execute hands the dialog to this function instead of showing it, so that a
// test can answer it; the function's result is Execute's.
using TOpenDialogAnswer = std::function<bool(TOpenDialog& dialog)>;
void SetOpenDialogAnswer(TOpenDialogAnswer answer);
