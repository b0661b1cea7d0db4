#pragma once

// What the window keeps of a user's from one run to the next: the channel, the display and
// the density's persistence, the palette shown and the last one loaded, the folder the last
// picture was saved in, and where the main and Channel windows stood. Each is read on its
// own: one that is missing, of the wrong kind, out of its range or naming a file or folder
// that is no longer there reads as the designed default, never as an error.

#include "ChannelSettings.h"
#include "Displays.h"

#include <QPoint>

#include <memory>
#include <optional>
#include <string>

class QSettings;

class TRememberedSettings {
public:
    // Kept in the INI file at path.
    explicit TRememberedSettings(const std::string& path);
    ~TRememberedSettings();
    TRememberedSettings(const TRememberedSettings&) = delete;
    TRememberedSettings& operator=(const TRememberedSettings&) = delete;

    // The user's own: eyediagram/eyediagram.conf in QSettings' user scope, which
    // UseConfigurationFolderSafely has pointed at a folder that is the user's own. Sets
    // the application's organisation and application names, which name it.
    static std::unique_ptr<TRememberedSettings> ForUser();

    std::string FileName() const;

    TChannelSettings Channel() const;
    void RememberChannel(const TChannelSettings& settings);
    TSourceKind Source() const;
    void RememberSource(TSourceKind source);
    TDisplay Display() const;
    void RememberDisplay(TDisplay display);
    // One of the picture menu's half-lives; empty for the one that never fades.
    std::optional<double> Persistence() const;
    void RememberPersistence(std::optional<double> halfLife);

    // The palette file the picture shows, when it is still a file; empty for the designed
    // colours. Whether it holds a whole palette is for the reader to find out.
    std::string ShownPalette() const;
    // Empty forgets it: the designed colours are shown.
    void RememberShownPalette(const std::string& path);
    // The palette file last loaded, which Load Palette proposes; empty when none is, or it
    // is no longer a file.
    std::string LastPaletteLoaded() const;
    void RememberPaletteLoaded(const std::string& path);

    // The folder the last picture was saved in, when it is still a folder; else empty.
    std::string PictureFolder() const;
    void RememberPictureFolder(const std::string& folder);

    // Where a window (named e.g. "Main" or "Channel") last stood: the top-left corner of
    // its frame on the desktop. Whether that is still on a screen is for the caller to see.
    std::optional<QPoint> WindowPlace(const std::string& window) const;
    void RememberWindowPlace(const std::string& window, QPoint place);

private:
    std::optional<std::string> Text(const char* key) const;
    void Write(const std::string& key, const std::string& text);
    void Remove(const char* key);
    void Written();

    std::unique_ptr<QSettings> settings_;
    bool failureSaid_ = false;
};

// The settings the program keeps, or null when it keeps none: only the window program asks
// for them (Program.cpp); the snapshot program and the tests read and write none of the
// user's.
TRememberedSettings* KeptSettings();
// Takes settings as the program's from now on; null for none.
void KeepSettings(std::unique_ptr<TRememberedSettings> settings);
