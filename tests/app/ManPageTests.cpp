// The man pages keep up with the programs: every entry of the picture's menu and its
// shortcut, every button of the Channel window and every figure it shows are in
// eyediagram(1), every option the snapshot program's help lists is an item of
// eyediagram-snapshot(1). Each is read from the program's own tables, so that what is
// added there and not to the page is named by the failure.

#include "MainWindowFixture.h"

#include "ChannelWindow.h"
#include "EyeReport.h"
#include "Menus.h"
#include "PictureMenu.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <set>
#include <string>
#include <vector>

namespace {

std::string PageSource(const char* name)
{
    QFile file(QString(MAN_PAGES) + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll().toStdString();
}

// Text as the page renders it: the escapes the pages use read as what they print, font
// changes dropped.
std::string Rendered(QString text)
{
    text.replace(QRegularExpression(R"(\\f[BIRP])"), "");
    text.replace("\\-", "-").replace("\\(*s", "\u03c3").replace("\\(S2", "\u00b2").replace("\\(S3", "\u00b3");
    text.replace("\\&", "").replace("\\ ", " ").replace("\\e", "\\");
    return text.trimmed().toStdString();
}

// A macro's arguments, quoted ones whole.
std::vector<QString> Arguments(const QString& line)
{
    std::vector<QString> arguments;
    static const QRegularExpression argument(R"re("([^"]*)"|(\S+))re");
    for (auto match = argument.globalMatch(line); match.hasNext();) {
        const QRegularExpressionMatch next = match.next();
        arguments.push_back(next.hasCaptured(1) ? next.captured(1) : next.captured(2));
    }
    return arguments;
}

// Every phrase a page sets in bold: ".B" lines, the bold halves of ".BR", ".RB", ".BI" and
// ".IB", and what stands between \fB and the next font change.
std::set<std::string> BoldPhrases(const std::string& page)
{
    std::set<std::string> bold;
    for (const QString& line : QString::fromStdString(page).split('\n')) {
        static const QRegularExpression macro(R"(^\.(B|BR|RB|BI|IB)\s+(.*)$)");
        if (const QRegularExpressionMatch match = macro.match(line); match.hasMatch()) {
            const QString name = match.captured(1);
            const std::vector<QString> arguments = Arguments(match.captured(2));
            if (name == "B") {
                QStringList words;
                for (const QString& a : arguments)
                    words << a;
                bold.insert(Rendered(words.join(' ')));
            } else {
                const std::size_t first = name.startsWith('B') ? 0 : 1;
                for (std::size_t i = first; i < arguments.size(); i += 2)
                    bold.insert(Rendered(arguments[i]));
            }
        }
        static const QRegularExpression inlineBold(R"(\\fB(.*?)\\f[RPI])");
        for (auto match = inlineBold.globalMatch(line); match.hasNext();)
            bold.insert(Rendered(match.next().captured(1)));
    }
    return bold;
}

// What of wanted a page lacks, joined for the failure's message.
std::string Missing(const std::vector<std::string>& wanted, const std::set<std::string>& present)
{
    std::string missing;
    std::set<std::string> named;
    for (const std::string& phrase : wanted)
        if (!present.count(phrase) && named.insert(phrase).second) {
            if (!missing.empty())
                missing.append(", ");
            missing.append(1, '"').append(phrase).append(1, '"');
        }
    return missing;
}

void CollectItems(TComponent* owner, std::vector<TMenuItem*>& items)
{
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        if (auto* item = dynamic_cast<TMenuItem*>(owner->Components(i)))
            items.push_back(item);
        CollectItems(owner->Components(i), items);
    }
}

TEST_F(MainWindowTest, TheWindowsManPageNamesEveryMenuEntryButtonAndFigure)
{
    const std::string page = PageSource("eyediagram.1.in");
    const std::set<std::string> bold = BoldPhrases(page);
    const std::string text = Rendered(QString::fromStdString(page));

    std::vector<TMenuItem*> items;
    CollectItems(Form1->Menu(), items);
    ASSERT_FALSE(items.empty());
    std::vector<std::string> entries;
    std::vector<std::string> shortcuts;
    for (const TMenuItem* item : items) {
        entries.push_back(item->Caption());
        const QString shortcut = item->Action()->shortcut().toString(QKeySequence::PortableText);
        if (!shortcut.isEmpty())
            shortcuts.push_back(QString("(%1)").arg(shortcut).toStdString());
    }
    EXPECT_EQ(Missing(entries, bold), "") << "menu entries eyediagram.1 does not set in bold";
    std::vector<std::string> shortcutsMissing;
    for (const std::string& shortcut : shortcuts)
        if (text.find(shortcut) == std::string::npos)
            shortcutsMissing.push_back(shortcut);
    EXPECT_EQ(Missing(shortcutsMissing, {}), "") << "menu shortcuts eyediagram.1 does not give";

    Form1->ShowChannelWindow();
    ASSERT_NE(Form1->ChannelWindow(), nullptr);
    std::vector<std::string> buttons;
    for (const QPushButton* button : Form1->ChannelWindow()->findChildren<QPushButton*>())
        buttons.push_back(button->text().remove('&').toStdString());
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(Missing(buttons, bold), "") << "Channel window buttons eyediagram.1 does not set in bold";

    std::vector<std::string> figures;
    for (const TFigure& figure : Figures())
        if (!figure.Name.empty())
            figures.push_back(figure.Name);
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(Missing(figures, bold), "") << "figures eyediagram.1 does not set in bold";
}

TEST(ManPage, TheSnapshotManPageHasAnItemForEveryOptionItsHelpLists)
{
    QProcess help;
    help.start(SNAPSHOT_PROGRAM, {"--help"});
    ASSERT_TRUE(help.waitForFinished(-1));
    ASSERT_EQ(help.exitCode(), 0);
    std::vector<std::string> options;
    static const QRegularExpression optionRow(R"(^  (--[a-z][a-z-]*))");
    for (const QString& line : QString::fromUtf8(help.readAllStandardOutput()).split('\n'))
        if (const QRegularExpressionMatch match = optionRow.match(line); match.hasMatch())
            options.push_back(match.captured(1).toStdString());
    ASSERT_FALSE(options.empty());
    options.push_back("--help");
    options.push_back("--version");

    // An item is a .TP paragraph whose tag starts with the option in bold.
    const QStringList lines = QString::fromStdString(PageSource("eyediagram-snapshot.1.in")).split('\n');
    std::set<std::string> items;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].startsWith(".TP"))
            for (const std::string& phrase : BoldPhrases(lines[i + 1].toStdString()))
                items.insert(phrase.substr(0, phrase.find(' ')));
    EXPECT_EQ(Missing(options, items), "") << "options eyediagram-snapshot.1 has no item for";
}

} // namespace
