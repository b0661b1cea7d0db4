#include "Forms.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

TApplication* Application = nullptr;

namespace {

int argumentCount = 1;
char programName[] = "eyediagram";
char* arguments[] = {programName, nullptr};

// The name the program was started by, for its messages.
const char* ProgramName()
{
    return program_invocation_short_name;
}

bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The display Qt was asked to open, in the words of the variables that chose it.
std::string DisplayDescription()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return "the display platform \"" + platform.toStdString() + "\" (QT_QPA_PLATFORM)";
    if (platform.startsWith("wayland") || (x11.isEmpty() && !wayland.isEmpty()))
        return "the Wayland display \"" + wayland.toStdString() + "\" (WAYLAND_DISPLAY)";
    return "the X display \"" + x11.toStdString() + "\" (DISPLAY)";
}

[[noreturn]] void ExitForNoDisplay(const std::string& what, const std::string& hint)
{
    std::fprintf(stderr, "%s: cannot open %s; %s\n", ProgramName(), what.c_str(), hint.c_str());
    std::fflush(stderr);
    // Qt is part way through its start-up: leave without running anything of it.
    std::_Exit(1);
}

// Qt reports a display it cannot open as a fatal message and then aborts. While the
// application object is made, Qt's messages are held back; a fatal one ends the
// program with one line that says what to do instead.
struct StartupMessages {
    static inline std::string hint;
    static inline std::vector<std::pair<QtMsgType, QString>> held;
    static inline QtMessageHandler previous = nullptr;

    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtFatalMsg)
            ExitForNoDisplay(DisplayDescription(), hint);
        held.emplace_back(type, message);
    }

    // Hands what was held back to the handler that was there before.
    static void Release()
    {
        qInstallMessageHandler(previous);
        const QMessageLogContext context;
        for (const auto& [type, message] : held)
            if (previous)
                previous(type, context, message);
            else
                std::fprintf(stderr, "%s\n", qPrintable(message));
        held.clear();
    }
};

} // namespace

TApplication::TApplication() : TComponent(nullptr)
{
    Application = this;
}

TApplication::~TApplication()
{
    DestroyComponents();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    if (!QApplication::instance()) {
        if (!DisplayAvailable()) {
            std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set); %s\n", ProgramName(),
                         DisplayHint.c_str());
            std::exit(1);
        }
        StartupMessages::hint = DisplayHint;
        StartupMessages::previous = qInstallMessageHandler(&StartupMessages::Handle);
        qtApplication_ = std::make_unique<QApplication>(argumentCount, arguments);
        StartupMessages::Release();
    }
    // The main form's closing ends the program, not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Run()
{
    if (!mainForm_ || terminated_)
        return;
    mainForm_->Show();
    if (!terminated_)
        QApplication::exec();
}

void TApplication::ProcessMessages()
{
    QApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::QueueCall(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        QApplication::instance(), [call = std::move(call)] { CallHandler(call); }, Qt::QueuedConnection);
}

void TApplication::Terminate()
{
    terminated_ = true;
    QApplication::exit(0);
}

void TApplication::ShowException(const std::exception& error)
{
    lastException_ = error.what();
    std::fprintf(stderr, "%s: %s\n", ProgramName(), error.what());
    if (!QApplication::instance())
        return;
    auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationDisplayName(),
                                QString::fromUtf8(error.what()), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    const QString platform = QApplication::platformName();
    const bool headless = platform == "offscreen" || platform == "minimal";
    if (QThread::currentThread()->loopLevel() == 0 && !headless) {
        // Outside the message loop (a failed start-up) the program is about to end:
        // the box stays until the user has read it.
        box->exec();
        return;
    }
    // Inside the loop the box is shown without a nested loop of its own, so that a
    // handler's failure never stalls the program.
    box->show();
}

void CallHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        if (Application)
            Application->ShowException(error);
        else
            std::fprintf(stderr, "%s: %s\n", ProgramName(), error.what());
    } catch (...) {
        const Exception unknown("Unknown exception");
        if (Application)
            Application->ShowException(unknown);
        else
            std::fprintf(stderr, "%s: %s\n", ProgramName(), unknown.what());
    }
}
