#include "Dialogs.h"

#include "Controls.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStringList>
#include <QWidget>

#include <cctype>

bool ForceCurrentDirectory = false;

namespace {

TOpenDialogAnswer& OpenAnswer()
{
    static TOpenDialogAnswer answer;
    return answer;
}

TSaveDialogAnswer& SaveAnswer()
{
    static TSaveDialogAnswer answer;
    return answer;
}

// "*.PAL" becomes "*.[pP][aA][lL]", so that the pattern matches on any file system.
std::string CaseFreePattern(const std::string& pattern)
{
    std::string result;
    for (const char c : pattern) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            result += '[';
            result += static_cast<char>(std::tolower(u));
            result += static_cast<char>(std::toupper(u));
            result += ']';
        } else {
            result += c;
        }
    }
    return result;
}

// Icons and the "Type" column from each entry's name and kind alone. Qt's own provider
// reads the first bytes of a file whose name does not tell its type, on the thread that
// draws the window, for every entry of every folder the dialog lists: in /proc the read
// of kmsg never returns, and the window with it.
class NameOnlyFileTypes final : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return standard_.icon(type); }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return standard_.icon(Drive);
        if (info.isDir())
            return standard_.icon(Folder);
        return QIcon::fromTheme(ByName(info).iconName(), standard_.icon(File));
    }

    QString type(const QFileInfo& info) const override
    {
        // Qt's answer for anything but a file comes from the entry's kind, read already.
        if (!info.isFile() || info.isRoot())
            return QAbstractFileIconProvider::type(info);
        const QMimeType mime = ByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType ByName(const QFileInfo& info) const
    {
        return mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QFileIconProvider standard_;
    QMimeDatabase mimeTypes_;
};

} // namespace

TFileDialog::TFileDialog(TComponent* AOwner) : TComponent(AOwner) {}

std::string TFileDialog::StartDirectory() const
{
    if (!InitialDir.empty())
        return InitialDir;
    return (ForceCurrentDirectory ? QDir::currentPath() : QDir::homePath()).toStdString();
}

std::vector<std::string> TFileDialog::NameFilters() const
{
    std::vector<std::string> filters;
    const QStringList parts = QString::fromStdString(Filter).split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const QString& pattern : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += CaseFreePattern(pattern.trimmed().toStdString());
        }
        filters.push_back(parts[i].toStdString() + " (" + patterns + ")");
    }
    return filters;
}

bool TFileDialog::Show(bool save, const std::string& defaultSuffix)
{
    // The window of the nearest control among the owners, over which the dialog opens.
    QWidget* parent = nullptr;
    for (TComponent* owner = Owner(); owner && !parent; owner = owner->Owner())
        if (auto* control = dynamic_cast<TControl*>(owner))
            parent = control->Widget()->window();
    // Declared first: the dialog's model asks it until the dialog is gone.
    NameOnlyFileTypes types;
    QFileDialog dialog(parent, QString::fromStdString(Title), QString::fromStdString(StartDirectory()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&types);
    // The list shows each filter's own text; the patterns behind it are the layer's.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Pipes, sockets and devices are listed too: a name that is taken shows as taken.
    dialog.setFilter(dialog.filter() | QDir::System);
    if (!defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(defaultSuffix));
    QStringList filters;
    for (const auto& filter : NameFilters())
        filters << QString::fromStdString(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!FileName.empty())
        dialog.selectFile(QString::fromStdString(FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
    return true;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TFileDialog(AOwner) {}

bool TOpenDialog::Execute()
{
    if (OpenAnswer())
        return OpenAnswer()(*this);
    return Show(false, {});
}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TFileDialog(AOwner) {}

bool TSaveDialog::Execute()
{
    if (SaveAnswer())
        return SaveAnswer()(*this);
    return Show(true, DefaultExt);
}

void SetOpenDialogAnswer(TOpenDialogAnswer answer)
{
    OpenAnswer() = std::move(answer);
}

void SetSaveDialogAnswer(TSaveDialogAnswer answer)
{
    SaveAnswer() = std::move(answer);
}
