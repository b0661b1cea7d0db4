#include "Forms.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <cstdlib>

TApplication* Application = nullptr;

namespace {

int argumentCount = 1;
char programName[] = "eyediagram";
char* arguments[] = {programName, nullptr};

bool DisplayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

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
            std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set); "
                                 "run it under a virtual display: xvfb-run -a build/eyediagram\n",
                         programName);
            std::exit(1);
        }
        qtApplication_ = std::make_unique<QApplication>(argumentCount, arguments);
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
    std::fprintf(stderr, "%s: %s\n", programName, error.what());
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
            std::fprintf(stderr, "%s: %s\n", programName, error.what());
    } catch (...) {
        const Exception unknown("Unknown exception");
        if (Application)
            Application->ShowException(unknown);
        else
            std::fprintf(stderr, "%s: %s\n", programName, unknown.what());
    }
}
