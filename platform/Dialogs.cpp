#include "Dialogs.h"

#include "Controls.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QStringList>
#include <QWidget>

#include <cctype>
#include <memory>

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

// A file dialog that can insist on its default suffix: a name chosen with another one gets
// it added as the dialog is accepted, so that the question whether to replace a file is
// asked of the name that will be written.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    bool onlyDefaultSuffix = false;
    QStringList otherSuffixes;

    void accept() override
    {
        if (acceptMode() == AcceptSave)
            TakeTypedName();
        QFileDialog::accept();
    }

    // The name's completion list is a window of its own: left open as the dialog closes on
    // Enter, it would stay over the window below and take the keys meant for it. It goes
    // with the dialog, and does not come back while the dialog is closed, as it would when
    // the folder's listing arrives late and completes the name again.
    void WatchCompletionList()
    {
        if (QWidget* list = CompletionList())
            list->installEventFilter(this);
    }

    void done(int result) override
    {
        if (QWidget* list = CompletionList())
            list->hide();
        QFileDialog::done(result);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == CompletionList() && !isVisible())
            QMetaObject::invokeMethod(CompletionList(), &QWidget::hide, Qt::QueuedConnection);
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // A save takes the name in the name box, as typed or as a click in the list put it
    // there, with the default suffix added where the rule asks, however the dialog is
    // accepted. The list's selection is let go: typing a path selects the folders along
    // it, which Qt would otherwise take before the name. The suffix goes into the box
    // itself, as selectFile leaves the box alone while it has the focus: Enter there
    // would save the name without it.
    void TakeTypedName()
    {
        auto* name = findChild<QLineEdit*>("fileNameEdit");
        if (!name || name->text().isEmpty())
            return;
        for (auto* view : findChildren<QAbstractItemView*>())
            if (view->selectionModel() && view->parent() != CompletionList())
                view->selectionModel()->clearSelection();
        if (!onlyDefaultSuffix || defaultSuffix().isEmpty())
            return;
        const QString typed = name->text();
        const QFileInfo chosen(QDir(directory()).filePath(typed));
        const QString suffix = chosen.suffix();
        if (!chosen.isDir() && suffix.compare(defaultSuffix(), Qt::CaseInsensitive) != 0 &&
            !otherSuffixes.contains(suffix, Qt::CaseInsensitive))
            name->setText(typed + '.' + defaultSuffix());
    }

    QWidget* CompletionList() const
    {
        auto* name = findChild<QLineEdit*>("fileNameEdit");
        QCompleter* completer = name ? name->completer() : nullptr;
        return completer ? completer->popup() : nullptr;
    }
};

FileDialog* MakeFileDialog(QWidget* parent, bool save, const std::string& title, const std::string& directory,
                           const std::vector<std::string>& nameFilters, const std::string& defaultSuffix)
{
    auto* dialog = new FileDialog(parent, QString::fromStdString(title), QString::fromStdString(directory));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->WatchCompletionList();
    // One for every dialog, for as long as the program runs: the file model's listing
    // thread may still ask it while a dialog is being taken down.
    static NameOnlyFileTypes* const types = new NameOnlyFileTypes;
    dialog->setIconProvider(types);
    // The list shows each filter's own text; the patterns behind it are the layer's.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Pipes, sockets and devices are listed too: a name that is taken shows as taken.
    dialog->setFilter(dialog->filter() | QDir::System);
    if (!defaultSuffix.empty())
        dialog->setDefaultSuffix(QString::fromStdString(defaultSuffix));
    QStringList filters;
    for (const auto& filter : nameFilters)
        filters << QString::fromStdString(filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    return dialog;
}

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
        // Each pattern as written, then the same regardless of case. The first one is what
        // a save dialog puts on a name when its filter is chosen, so it must read as a
        // suffix: "*.png", never "*.[pP][nN][gG]".
        std::string patterns;
        const auto add = [&patterns](const std::string& pattern) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern;
        };
        for (const QString& written : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            const std::string pattern = written.trimmed().toStdString();
            add(pattern);
            if (const std::string caseFree = CaseFreePattern(pattern); caseFree != pattern)
                add(caseFree);
        }
        filters.push_back(parts[i].toStdString() + " (" + patterns + ")");
    }
    return filters;
}

bool TFileDialog::Show(bool save, const std::string& defaultSuffix, bool onlyDefaultSuffix,
                       const std::vector<std::string>& otherSuffixes)
{
    // The window of the nearest control among the owners, over which the dialog opens.
    QWidget* parent = nullptr;
    for (TComponent* owner = Owner(); owner && !parent; owner = owner->Owner())
        if (auto* control = dynamic_cast<TControl*>(owner))
            parent = control->Widget()->window();
    // A window keeps its dialog of each kind, title, filter and suffix for the next time.
    // A new dialog makes new icons, and Qt's pixmap cache keeps what each one drew under a
    // key no later dialog asks for: up to its 10 MB limit, and a key apiece even past it.
    const QString kind = QStringList{save ? "save" : "open", QString::fromStdString(Title),
                                     QString::fromStdString(Filter), QString::fromStdString(defaultSuffix)}
                             .join('\n');
    auto* dialog = parent ? parent->findChild<FileDialog*>(kind, Qt::FindDirectChildrenOnly) : nullptr;
    std::unique_ptr<FileDialog> once;
    if (!dialog) {
        dialog = MakeFileDialog(parent, save, Title, StartDirectory(), NameFilters(), defaultSuffix);
        if (parent)
            dialog->setObjectName(kind);
        else
            once.reset(dialog);
    }
    dialog->onlyDefaultSuffix = onlyDefaultSuffix;
    dialog->otherSuffixes.clear();
    for (const std::string& suffix : otherSuffixes)
        dialog->otherSuffixes << QString::fromStdString(suffix);
    // Straight to the folder of a proposed name with one, as selecting it would go: a kept
    // dialog remembers each folder it passes through for its Back button. A name that ends
    // in a separator is a folder to open in, with no name proposed.
    const QString proposed = QString::fromStdString(FileName);
    const bool folderOnly = proposed.endsWith('/');
    const QString start = QString::fromStdString(StartDirectory());
    if (folderOnly)
        dialog->setDirectory(QDir::isAbsolutePath(proposed) ? proposed : QDir(start).filePath(proposed));
    else
        dialog->setDirectory(QDir::isAbsolutePath(proposed) ? QFileInfo(proposed).absolutePath() : start);
    if (!proposed.isEmpty() && !folderOnly)
        dialog->selectFile(proposed);
    else if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
        name->clear(); // what was typed last time
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    FileName = QDir::toNativeSeparators(dialog->selectedFiles().first()).toStdString();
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
    return Show(true, DefaultExt, OnlyDefaultExt, OtherExts);
}

void SetOpenDialogAnswer(TOpenDialogAnswer answer)
{
    OpenAnswer() = std::move(answer);
}

void SetSaveDialogAnswer(TSaveDialogAnswer answer)
{
    SaveAnswer() = std::move(answer);
}
