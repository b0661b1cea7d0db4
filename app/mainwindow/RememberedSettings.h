#pragma once

// What the window keeps of a user's from one run to the next: the channel, the display and
// the density's persistence, the palette shown and the last one loaded, the folder the last
// picture was saved in, and where the main and Channel windows stood. Each is read on its
// own: one that is missing, of the wrong kind, out of its range or naming a file or folder
// that is no longer there reads as the designed default, never as an error.

#include "ChannelSettings.h"
#include "DensityScale.h"
#include "Displays.h"

#include <QPoint>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class QSettings;

class TRememberedSettings {
public:
    // Kept in the INI file at path, which is read and saved by SaveOwnFile's rules: only in
    // a folder of the effective user's own, as decided on the folder the save opens, and
    // only as a regular file. A device there, or a link to one (/dev/null), switches the
    // settings off: nothing is read, nothing written. A file larger than MaxFileBytes,
    // far more than this ever writes, is not read nor written either, with a warning on
    // standard error. A file that cannot be read or saved is warned of once; the choices
    // made are still kept for the run.
    explicit TRememberedSettings(const std::string& path);

    static constexpr std::size_t MaxFileBytes = 1 << 20;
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
    // The density display's scale: its kind and the log scale's decades, each read alone.
    TDensityMapping Mapping() const;
    void RememberMapping(const TDensityMapping& mapping);
    // Whether the error-rate contours are drawn; off unless "on".
    bool Contours() const;
    void RememberContours(bool on);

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
    // The folder the Sweep window's last curve was saved in, likewise.
    std::string CurveFolder() const;
    void RememberCurveFolder(const std::string& folder);

    // Where a window (named e.g. "Main" or "Channel") last stood: the top-left corner of
    // its client area on the desktop (StandingPlace). Whether that is still on a screen is
    // for the caller to see.
    std::optional<QPoint> WindowPlace(const std::string& window) const;
    void RememberWindowPlace(const std::string& window, QPoint place);

private:
    std::optional<std::string> Text(const char* key) const;
    void Write(const std::string& key, const std::string& text);
    void Remove(const char* key);
    void Written();

    void Warn(const std::string& why);

    std::string path_;
    // QSettings reads and writes the INI format on a copy in the run's private folder; the
    // file itself is only ever read and saved here.
    std::string copy_;
    std::unique_ptr<QSettings> settings_;
    // The file's bytes as last read or saved: another run's save since is taken in first.
    std::string lastBytes_;
    bool kept_ = true;
    bool failureSaid_ = false;
};

// The settings the program keeps, or null when it keeps none: only the window program asks
// for them (Program.cpp); the snapshot program and the tests read and write none of the
// user's.
TRememberedSettings* KeptSettings();
// Takes settings as the program's from now on; null for none.
void KeepSettings(std::unique_ptr<TRememberedSettings> settings);
