/*
 * Keeps the user's choices in an INI file by way of a private copy. The constructor reads the file
 * once with ReadOwnFile, seeds the copy with its bytes and opens a QSettings on the copy. Each
 * Remember call sets values on that QSettings and ends in Written, which takes in any newer save
 * by another run, syncs the copy and saves the copy's bytes back to the file with SaveOwnFile.
 * Each reader takes its key through Text, which accepts only string values, and falls back to a
 * default on anything it cannot use. Once kept_ is false, choices stay in the copy for the run
 * alone, and Warn reports only the first failure.
 */
#include "RememberedSettings.h"

#include "ConfigurationFolder.h"
#include "DensityDisplay.h"
#include "NumberText.h"
#include "SafeFile.h"
#include "SweepWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

namespace {

// ForUser sets this as both the organisation and the application name, and QSettings builds the
// user file's name from the two.
constexpr const char* Name = "eyediagram";

// Each key is a group and a name: in the INI format the part before the slash becomes the section,
// so ChannelKindKey is Kind under [Channel]. Off is stored for an absent SNR and for contours off,
// and Infinite for the persistence that never fades.
constexpr const char* ChannelKindKey = "Channel/Kind";
constexpr const char* DensityKey = "Channel/Density";
constexpr const char* SnrKey = "Channel/SNR";
constexpr const char* JitterKey = "Channel/Jitter";
constexpr const char* SourceKey = "Channel/Source";
constexpr const char* DisplayKey = "Display/Kind";
constexpr const char* PersistenceKey = "Display/Persistence";
constexpr const char* ScaleKey = "Display/Scale";
constexpr const char* DecadesKey = "Display/Decades";
constexpr const char* ContoursKey = "Display/Contours";
constexpr const char* ShownPaletteKey = "Palette/Shown";
constexpr const char* LastPaletteKey = "Palette/LastLoaded";
constexpr const char* PictureFolderKey = "Pictures/Folder";
constexpr const char* CurveFolderKey = "Curves/Folder";
constexpr const char* Off = "off";
constexpr const char* Infinite = "inf";

// A setting of the channel's as the window can show it: within its range and in tenths.
std::optional<double> SettingOf(const std::optional<std::string>& text, double low, double high)
{
    // Text that is missing or not a number gives no value; otherwise SettingWithin gets the number
    // with the range, and an empty result from either step leaves the caller's default.
    const std::optional<double> value = text ? NumberFromText(*text) : std::nullopt;
    return value ? SettingWithin(*value, low, high) : std::nullopt;
}

// path when it names a file that is there; else empty.
std::string IfFile(const std::optional<std::string>& path)
{
    std::error_code error;
    // The error_code overload does not throw: a path that cannot be checked reads as no file.
    return path && std::filesystem::is_regular_file(*path, error) ? *path : std::string();
}

std::unique_ptr<TRememberedSettings>& Kept()
{
    // Created empty on first use and held until the process ends; KeepSettings replaces what it
    // holds.
    static std::unique_ptr<TRememberedSettings> kept;
    return kept;
}

} // namespace

namespace {

// The bytes of the file at path, or empty when it cannot be read.
std::string BytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty string as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // True only when the file was opened, truncated, given every byte and flushed; a short write
    // counts as a failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
           file.flush();
}

// A name of its own for every copy: QSettings keeps what it has read of a name for as long
// as the process lasts.
std::string CopyName()
{
    // Atomic, so copies made on different threads still get different numbers: the first is
    // settings-0.conf in the run folder, the next settings-1.conf. No run folder gives an empty
    // name, which the constructor takes as no copy.
    static std::atomic<unsigned> made{0};
    const std::string folder = RunFolder();
    return folder.empty() ? std::string() : folder + "/settings-" + std::to_string(made++) + ".conf";
}

} // namespace

TRememberedSettings::TRememberedSettings(const std::string& path) : path_(path), copy_(CopyName())
{
    std::string why;
    // lastBytes_ receives the file's bytes, both to seed the copy and for Written's later
    // comparison. A missing file leaves the settings kept, with an empty copy to start from;
    // NotAFile switches them off without a warning.
    switch (ReadOwnFile(path_, MaxFileBytes, lastBytes_, why)) {
    case OwnFileRead::Read:
    case OwnFileRead::Missing:
        break;
    case OwnFileRead::NotAFile:
        kept_ = false;
        break;
    case OwnFileRead::TooLarge:
        kept_ = false;
        // MaxFileBytes is 1 << 20, so the message reads 1024 KiB.
        Warn("the settings file is larger than " + std::to_string(MaxFileBytes / 1024) +
             " KiB, far more than this program writes; it is ignored and left as it is");
        break;
    case OwnFileRead::Failed:
        kept_ = false;
        Warn(why);
        break;
    }
    // Without a run folder there is no copy. The warning is given only if the file was usable so
    // far, and kept_ turns false either way.
    if (copy_.empty()) {
        if (kept_)
            Warn("no private folder for the settings' copy");
        kept_ = false;
        // Nothing there can be made: QSettings keeps the choices for the run alone.
        copy_ = "/dev/null/eyediagram.conf";
    } else if (kept_ && !lastBytes_.empty() && !WriteBytes(QString::fromStdString(copy_), lastBytes_)) {
        // An unseeded copy would let QSettings start empty, and the next save would replace the
        // file with only the new choices, so the settings are switched off instead.
        kept_ = false;
        Warn("its copy cannot be made in " + RunFolder());
    }
    // The settings are opened on the copy in every case, so readers and writers work the same
    // whether or not anything reaches the file; only Written decides that.
    settings_ = std::make_unique<QSettings>(QString::fromStdString(copy_), QSettings::IniFormat);
}

TRememberedSettings::~TRememberedSettings()
{
    // The QSettings goes first, so it has written its last to the copy before the copy and its
    // lock file are removed.
    settings_.reset();
    // The /dev/null path was never created, so there is nothing to remove.
    if (copy_.rfind("/dev/null/", 0) != 0) {
        QFile::remove(QString::fromStdString(copy_));
        QFile::remove(QString::fromStdString(copy_ + ".lock"));
    }
}

void TRememberedSettings::Warn(const std::string& why)
{
    // Only the first failure of a run reaches standard error, prefixed with the program's name and
    // the file's path.
    if (failureSaid_)
        return;
    failureSaid_ = true;
    std::fprintf(stderr, "%s: the settings cannot be kept in %s: %s\n",
                 QCoreApplication::applicationName().toLocal8Bit().constData(), path_.c_str(), why.c_str());
}

std::unique_ptr<TRememberedSettings> TRememberedSettings::ForUser()
{
    QCoreApplication::setOrganizationName(Name);
    QCoreApplication::setApplicationName(Name);
    // The native format is the INI format here, in a file named .conf.
    const QSettings user(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                         QCoreApplication::applicationName());
    // This QSettings serves only to learn the user-scope file name; the settings themselves go
    // through a copy of that file.
    return std::make_unique<TRememberedSettings>(user.fileName().toStdString());
}

std::string TRememberedSettings::FileName() const
{
    return path_;
}

std::optional<std::string> TRememberedSettings::Text(const char* key) const
{
    // Only text is what this writes; a list, a number or anything else written by hand as
    // a typed value is not a setting of its.
    const QVariant value = settings_->value(key);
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
    if (!kept_) {
        // Kept for the run alone.
        return;
    }
    const QString copy = QString::fromStdString(copy_);
    // Another run's save since this one's last is taken in first; QSettings sees its copy
    // changed and puts this run's changes over it.
    std::string now;
    std::string why;
    const OwnFileRead read = ReadOwnFile(path_, MaxFileBytes, now, why);
    if (read == OwnFileRead::Read && now != lastBytes_)
        WriteBytes(copy, now);
    // At once, so that a run that ends unexpectedly keeps what was chosen before.
    settings_->sync();
    if (settings_->status() == QSettings::AccessError) {
        Warn("its copy cannot be written in " + RunFolder());
        return;
    }
    // With no copy on disk there is nothing to save, and the file is left as it is.
    if (!QFile::exists(copy))
        return;
    const std::string bytes = BytesOf(copy);
    if (read == OwnFileRead::NotAFile) {
        // Switched off since: nothing more is written.
        kept_ = false;
        return;
    }
    if (!SaveOwnFile(path_, bytes, why)) {
        Warn(why);
        return;
    }
    // Updated only after a successful save, so after a failed one the next Written still compares
    // against the older bytes.
    lastBytes_ = bytes;
}

TChannelSettings TRememberedSettings::Channel() const
{
    TChannelSettings settings;
    // Each field is read alone: a bad kind or an out-of-range number leaves that field at
    // TChannelSettings' default and the others as read.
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
    const TSourceRow* source = SourceNamed(Text(SourceKey).value_or(""));
    // A missing or unknown name gives Run.
    return source ? source->Kind : TSourceKind::Run;
}

void TRememberedSettings::RememberChannel(const TChannelSettings& settings)
{
    // The four keys are set directly and saved by a single Written, one save for the whole
    // channel.
    settings_->setValue(ChannelKindKey, QString(ChannelKindRow(settings.Kind).CommandName));
    settings_->setValue(DensityKey, QString::fromStdString(ShortestText(settings.Density)));
    settings_->setValue(SnrKey, QString::fromStdString(settings.SnrDb ? ShortestText(*settings.SnrDb) : Off));
    settings_->setValue(JitterKey, QString::fromStdString(ShortestText(settings.JitterPercent)));
    Written();
}

void TRememberedSettings::RememberSource(TSourceKind source)
{
    settings_->setValue(SourceKey, QString(SourceRow(source).CommandName));
    Written();
}

TDisplay TRememberedSettings::Display() const
{
    const TDisplayRow* row = DisplayNamed(Text(DisplayKey).value_or(""));
    // A missing or unknown name gives the first display listed.
    return row ? row->Kind : Displays().front().Kind;
}

void TRememberedSettings::RememberDisplay(TDisplay display)
{
    Write(DisplayKey, DisplayRow(display).CommandName);
}

std::optional<double> TRememberedSettings::Persistence() const
{
    const std::optional<std::string> text = Text(PersistenceKey);
    // inf, the persistence that never fades, is returned as no half-life before any number is
    // parsed.
    if (text && *text == Infinite)
        return std::nullopt;
    const std::optional<double> value = text ? NumberFromText(*text) : std::nullopt;
    // A number counts only when it equals one of the menu's half-lives exactly; anything else
    // gives TDisplayOptions' default.
    const auto offered = std::find_if(PersistenceChoices.begin(), PersistenceChoices.end(),
                                      [&value](std::optional<double> choice) { return value && choice == *value; });
    return offered != PersistenceChoices.end() ? *offered : TDisplayOptions{}.Persistence;
}

void TRememberedSettings::RememberPersistence(std::optional<double> halfLife)
{
    Write(PersistenceKey, halfLife ? ShortestText(*halfLife) : Infinite);
}

TDensityMapping TRememberedSettings::Mapping() const
{
    TDensityMapping mapping;
    const std::optional<std::string> scale = Text(ScaleKey);
    if (const std::optional<TDensityScaleKind> kind = scale ? ScaleKindNamed(*scale) : std::nullopt)
        mapping.Kind = *kind;
    const std::optional<std::string> text = Text(DecadesKey);
    // Decades are read apart from the scale and taken only when DecadesValid accepts them, so an
    // unknown scale name keeps the default kind but can still restore the decades.
    if (const std::optional<double> decades = text ? NumberFromText(*text) : std::nullopt; decades && DecadesValid(*decades))
        mapping.Decades = *decades;
    return mapping;
}

void TRememberedSettings::RememberMapping(const TDensityMapping& mapping)
{
    // Two Writes, so the file is saved once for each key.
    Write(ScaleKey, ScaleKindName(mapping.Kind));
    Write(DecadesKey, ShortestText(mapping.Decades));
}

bool TRememberedSettings::Contours() const
{
    // Anything but the exact text on, off included, reads as no contours.
    return Text(ContoursKey) == std::optional<std::string>("on");
}

void TRememberedSettings::RememberContours(bool on)
{
    Write(ContoursKey, on ? "on" : Off);
}

std::string TRememberedSettings::ShownPalette() const
{
    return IfFile(Text(ShownPaletteKey));
}

void TRememberedSettings::RememberShownPalette(const std::string& path)
{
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
    // A folder that has since gone, or cannot be checked, reads as empty.
    return !folder.empty() && std::filesystem::is_directory(folder, error) ? folder : std::string();
}

void TRememberedSettings::RememberPictureFolder(const std::string& folder)
{
    Write(PictureFolderKey, folder);
}

std::string TRememberedSettings::CurveFolder() const
{
    const std::string folder = Text(CurveFolderKey).value_or("");
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error) ? folder : std::string();
}

void TRememberedSettings::RememberCurveFolder(const std::string& folder)
{
    Write(CurveFolderKey, folder);
}

std::optional<QPoint> TRememberedSettings::WindowPlace(const std::string& window) const
{
    // For window Main the keys are Windows/MainLeft and Windows/MainTop, each holding a whole
    // number as text.
    const std::string key = "Windows/" + window;
    const std::optional<std::string> left = Text((key + "Left").c_str());
    const std::optional<std::string> top = Text((key + "Top").c_str());
    const std::optional<int> x = left ? WholeNumberFromText<int>(*left) : std::nullopt;
    const std::optional<int> y = top ? WholeNumberFromText<int>(*top) : std::nullopt;
    // No desktop reaches this far; a number beyond it was not written here, and would
    // overflow the sums made with it.
    constexpr int Farthest = 1 << 20;
    const auto within = [](int n) { return n >= -Farthest && n <= Farthest; };
    // Both coordinates must parse and lie within plus or minus 1048576; one bad coordinate
    // discards the whole place.
    if (!x || !y || !within(*x) || !within(*y))
        return std::nullopt;
    return QPoint(*x, *y);
}

void TRememberedSettings::RememberWindowPlace(const std::string& window, QPoint place)
{
    const std::string key = "Windows/" + window;
    // Set directly and saved by a single Written, as in RememberChannel.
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
    // The hooks look up KeptSettings at each call rather than holding these settings, so they
    // follow any later KeepSettings and do nothing once it holds null.
    Kept() = std::move(settings);
    // The Sweep window's Save Curve folder is kept with them.
    if (Kept())
        KeepCurveFolderWith({[] { return KeptSettings() ? KeptSettings()->CurveFolder() : std::string(); },
                             [](const std::string& folder) {
                                 if (KeptSettings())
                                     KeptSettings()->RememberCurveFolder(folder);
                             }});
    else
        KeepCurveFolderWith({});
}
