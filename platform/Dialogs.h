#pragma once

// The open-file and save-file dialogs.

#include "Classes.h"

#include <functional>
#include <string>
#include <vector>

// With this set, a dialog whose initial directory is empty starts in the current
// directory; without it, in the user's home directory.
extern bool ForceCurrentDirectory;

// What the open and save dialogs share: title, filters, file name, start directory.
class TFileDialog : public TComponent {
public:
    std::string Title;
    // "Shown text|pattern" pairs joined by '|', e.g. "Palette files (*.pal)|*.PAL".
    // Patterns match regardless of case; a save dialog that changes a name's suffix to the
    // chosen filter's takes it as the pattern is written.
    std::string Filter;
    // The name proposed, and the one chosen. A name that ends in '/' proposes that folder
    // with no name typed yet.
    std::string FileName;
    std::string InitialDir;

    // The directory the dialog opens in.
    std::string StartDirectory() const;
    // The name filters the dialog lists, in its own "text (patterns)" form.
    std::vector<std::string> NameFilters() const;

protected:
    explicit TFileDialog(TComponent* AOwner);
    // Shows the dialog modally; true when a file name was confirmed, which FileName then
    // holds with its path. With onlyDefaultSuffix, a name whose suffix is neither the
    // default one nor one of otherSuffixes gets the default added.
    bool Show(bool save, const std::string& defaultSuffix, bool onlyDefaultSuffix = false,
              const std::vector<std::string>& otherSuffixes = {});
};

class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);
    static const char* ClassName() { return "TOpenDialog"; }

    bool Execute();
};

// Asks before a file that exists is replaced.
class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(TComponent* AOwner);
    static const char* ClassName() { return "TSaveDialog"; }

    // Added to a name typed without one, e.g. "png".
    std::string DefaultExt;
    // For a file of that one format only: a name that ends in another suffix gets
    // DefaultExt added too, before the dialog asks whether to replace a file of that name.
    bool OnlyDefaultExt = false;
    // With OnlyDefaultExt, the suffixes besides DefaultExt that a name may keep, e.g. the
    // other formats a picture can be written in.
    std::vector<std::string> OtherExts;

    bool Execute();
};

// While set, Execute hands the dialog to this function instead of showing it, so that a
// test can answer it; the function's result is Execute's.
using TOpenDialogAnswer = std::function<bool(TOpenDialog& dialog)>;
void SetOpenDialogAnswer(TOpenDialogAnswer answer);
using TSaveDialogAnswer = std::function<bool(TSaveDialog& dialog)>;
void SetSaveDialogAnswer(TSaveDialogAnswer answer);
