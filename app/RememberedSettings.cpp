/*
 * Keeps the window's choices between runs as text values in one INI file through QSettings, each
 * under its own Group/Name key. Every reader goes through Text, which accepts only string values,
 * then checks the text against what the window can show: a named row, a number within its range,
 * or a file or folder still there. Anything else gives the default. Every writer ends in Written,
 * which syncs the file at once and reports the first write failure on stderr. One instance is held
 * for the whole process through KeepSettings and handed out by KeptSettings.
 */
#include "RememberedSettings.h"

#include "DensityDisplay.h"
#include "NumberText.h"

#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Used as both the organisation and the application name, so QSettings' user path has it as folder
// and file name alike.
constexpr const char* Name = "eyediagram";

// QSettings writes the part before the slash as an INI section, so Channel/Kind is the Kind entry
// under [Channel].
constexpr const char* ChannelKindKey = "Channel/Kind";
constexpr const char* DensityKey = "Channel/Density";
constexpr const char* SnrKey = "Channel/SNR";
constexpr const char* JitterKey = "Channel/Jitter";
constexpr const char* SourceKey = "Channel/Source";
constexpr const char* DisplayKey = "Display/Kind";
constexpr const char* PersistenceKey = "Display/Persistence";
constexpr const char* ShownPaletteKey = "Palette/Shown";
constexpr const char* LastPaletteKey = "Palette/LastLoaded";
constexpr const char* PictureFolderKey = "Pictures/Folder";
// Written for SnrDb when it is empty. Channel never looks for this text by name: it parses as no
// setting, so SnrDb keeps what TChannelSettings starts with.
constexpr const char* Off = "off";
// Written for a persistence that never fades. Persistence tests for it before it tries to parse a
// number.
constexpr const char* Infinite = "inf";
// Source reads only StreamSource by name. Any other text, or a missing key, reads as Run.
constexpr const char* RunSource = "run";
constexpr const char* StreamSource = "stream";

// A setting of the channel's as the window can show it: within its range and in tenths.
std::optional<double> SettingOf(const std::optional<std::string>& text, double low, double high)
{
    // Missing text gives no number. SettingWithin then decides whether the number is one the
    // setting allows, and an empty result leaves the caller's default in place.
    const std::optional<double> value = text ? NumberFromText(*text) : std::nullopt;
    return value ? SettingWithin(*value, low, high) : std::nullopt;
}

// path when it names a file that is there; else empty.
std::string IfFile(const std::optional<std::string>& path)
{
    // The error_code overload makes an unreadable path read as no file instead of throwing.
    std::error_code error;
    return path && std::filesystem::is_regular_file(*path, error) ? *path : std::string();
}

// A function-local static, so the kept instance is built on first use rather than during static
// initialisation, and destroyed at exit.
std::unique_ptr<TRememberedSettings>& Kept()
{
    static std::unique_ptr<TRememberedSettings> kept;
    return kept;
}

} // namespace

// IniFormat with an explicit path, so the caller decides the file's place, not QSettings' own
// search.
TRememberedSettings::TRememberedSettings(const std::string& path)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat))
{
}

TRememberedSettings::~TRememberedSettings() = default;

std::unique_ptr<TRememberedSettings> TRememberedSettings::ForUser()
{
    // Both names must be set before the QSettings below is built, since it takes its location from
    // them.
    QCoreApplication::setOrganizationName(Name);
    QCoreApplication::setApplicationName(Name);
    // The native format is the INI format here, in a file named .conf.
    const QSettings user(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
    // The temporary QSettings only works out the file name. The returned instance opens that same
    // file again, in IniFormat.
    return std::make_unique<TRememberedSettings>(user.fileName().toStdString());
}

std::string TRememberedSettings::FileName() const
{
    return settings_->fileName().toStdString();
}

std::optional<std::string> TRememberedSettings::Text(const char* key) const
{
    // Only text is what this writes; a list, a number or anything else written by hand as
    // a typed value is not a setting of its.
    const QVariant value = settings_->value(key);
    // An INI value holding commas reads back as a QStringList rather than a QString, so this test
    // turns such hand-written entries away as no setting.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().toStdString();
}

void TRememberedSettings::Write(const std::string& key, const std::string& text)
{
    settings_->setValue(QString::fromStdString(key), QString::fromStdString(text));
    Written();
}

void TRememberedSettings::Remove(const char* key)
{
    settings_->remove(key);
    Written();
}

void TRememberedSettings::Written()
{
    // At once, so that a run that ends unexpectedly keeps what was chosen before.
    settings_->sync();
    // A format error is the file as it was read; what is written replaces it.
    if (settings_->status() != QSettings::AccessError || failureSaid_)
        return;
    // Reported once per instance: after that, each further write to a file that cannot be kept
    // prints nothing more.
    failureSaid_ = true;
    std::fprintf(stderr, "%s: the settings cannot be kept in %s\n",
                 QCoreApplication::applicationName().toLocal8Bit().constData(), FileName().c_str());
}

TChannelSettings TRememberedSettings::Channel() const
{
    TChannelSettings settings;
    // Each field is read on its own. A kind that names no row keeps the default kind, yet a good
    // density beside it is still taken.
    if (const TChannelKindRow* kind = ChannelKindNamed(Text(ChannelKindKey).value_or("")))
        settings.Kind = kind->Kind;
    if (const std::optional<double> density = SettingOf(Text(DensityKey), MinDensity, MaxDensity))
        settings.Density = *density;
    if (const std::optional<double> snr = SettingOf(Text(SnrKey), MinSnrDb, MaxSnrDb))
        settings.SnrDb = *snr;
    if (const std::optional<double> jitter = SettingOf(Text(JitterKey), MinJitterPercent, MaxJitterPercent))
        settings.JitterPercent = *jitter;
    return settings;
}

TSourceKind TRememberedSettings::Source() const
{
    // A missing key gives an empty optional, which compares unequal to StreamSource, so the result
    // is Run.
    return Text(SourceKey) == StreamSource ? TSourceKind::Stream : TSourceKind::Run;
}

void TRememberedSettings::RememberChannel(const TChannelSettings& settings)
{
    // Set directly rather than through Write, so all four values are synced together by a single
    // Written. An empty SnrDb is stored as Off.
    settings_->setValue(ChannelKindKey, QString(ChannelKindRow(settings.Kind).CommandName));
    settings_->setValue(DensityKey, QString::fromStdString(ShortestText(settings.Density)));
    settings_->setValue(SnrKey, QString::fromStdString(settings.SnrDb ? ShortestText(*settings.SnrDb) : Off));
    settings_->setValue(JitterKey, QString::fromStdString(ShortestText(settings.JitterPercent)));
    Written();
}

void TRememberedSettings::RememberSource(TSourceKind source)
{
    settings_->setValue(SourceKey, source == TSourceKind::Stream ? StreamSource : RunSource);
    Written();
}

TDisplay TRememberedSettings::Display() const
{
    const TDisplayRow* row = DisplayNamed(Text(DisplayKey).value_or(""));
    // A name that is missing or unknown falls back to the first row of Displays.
    return row ? row->Kind : Displays().front().Kind;
}

void TRememberedSettings::RememberDisplay(TDisplay display)
{
    Write(DisplayKey, DisplayRow(display).CommandName);
}

std::optional<double> TRememberedSettings::Persistence() const
{
    const std::optional<std::string> text = Text(PersistenceKey);
    // Tested before parsing, since Infinite is not a number.
    if (text && *text == Infinite)
        return std::nullopt;
    const std::optional<double> value = text ? NumberFromText(*text) : std::nullopt;
    // Only an exact match with one of PersistenceChoices counts. A number within range that is not
    // one of the choices reads as the TDisplayOptions default.
    const auto offered = std::find_if(PersistenceChoices.begin(), PersistenceChoices.end(),
                                      [&value](std::optional<double> choice) { return value && choice == *value; });
    return offered != PersistenceChoices.end() ? *offered : TDisplayOptions{}.Persistence;
}

void TRememberedSettings::RememberPersistence(std::optional<double> halfLife)
{
    Write(PersistenceKey, halfLife ? ShortestText(*halfLife) : Infinite);
}

std::string TRememberedSettings::ShownPalette() const
{
    return IfFile(Text(ShownPaletteKey));
}

void TRememberedSettings::RememberShownPalette(const std::string& path)
{
    // The key is removed rather than written empty, so ShownPalette finds no text at all and gives
    // the designed colours.
    if (path.empty())
        Remove(ShownPaletteKey);
    else
        Write(ShownPaletteKey, path);
}

std::string TRememberedSettings::LastPaletteLoaded() const
{
    return IfFile(Text(LastPaletteKey));
}

void TRememberedSettings::RememberPaletteLoaded(const std::string& path)
{
    Write(LastPaletteKey, path);
}

std::string TRememberedSettings::PictureFolder() const
{
    const std::string folder = Text(PictureFolderKey).value_or("");
    std::error_code error;
    // A folder that has since been removed or replaced by a file reads as empty.
    return !folder.empty() && std::filesystem::is_directory(folder, error) ? folder : std::string();
}

void TRememberedSettings::RememberPictureFolder(const std::string& folder)
{
    Write(PictureFolderKey, folder);
}

std::optional<QPoint> TRememberedSettings::WindowPlace(const std::string& window) const
{
    // Stored as two keys, e.g. Windows/MainLeft and Windows/MainTop for the window named Main.
    const std::string key = "Windows/" + window;
    const std::optional<std::string> left = Text((key + "Left").c_str());
    const std::optional<std::string> top = Text((key + "Top").c_str());
    const std::optional<int> x = left ? WholeNumberFromText<int>(*left) : std::nullopt;
    const std::optional<int> y = top ? WholeNumberFromText<int>(*top) : std::nullopt;
    // Both coordinates must parse: one without the other gives no place.
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

void TRememberedSettings::RememberWindowPlace(const std::string& window, QPoint place)
{
    const std::string key = "Windows/" + window;
    // Stored as text, because Text accepts only strings when it reads them back.
    settings_->setValue(QString::fromStdString(key + "Left"), QString::number(place.x()));
    settings_->setValue(QString::fromStdString(key + "Top"), QString::number(place.y()));
    Written();
}

TRememberedSettings* KeptSettings()
{
    return Kept().get();
}

void KeepSettings(std::unique_ptr<TRememberedSettings> settings)
{
    // Replacing the kept instance destroys the one held before it. Null leaves the program keeping
    // none.
    Kept() = std::move(settings);
}
