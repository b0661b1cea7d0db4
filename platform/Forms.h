#pragma once

// The application object: start-up, the forms it owns, the message loop and the display
// of exceptions that leave an event handler.

#include "Controls.h"

#include <exception>
#include <memory>
#include <string>

class QApplication;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Connects to the display. Without one, or with one that cannot be opened, it says so
    // in one line on stderr, with DisplayHint, and ends the program with exit code 1.
    void Initialize();
    // What to do when there is no display, as the last part of that line.
    std::string DisplayHint = "run it on a desktop, or under a virtual display: xvfb-run -a build/eyediagram";

    // Creates a form of class T owned by the application, stores it in reference before
    // building it from its description, then runs its OnCreate. The first form created
    // is the main form.
    template <class T>
    void CreateForm(T*& reference)
    {
        auto* form = new T(this);
        reference = form;
        if (!mainForm_)
            mainForm_ = form;
        form->ReadDescription(FindFormDescription(T::ClassName()));
        form->DoCreate();
    }

    // Shows the main form and handles messages until it has closed.
    void Run();
    // Handles every message that is waiting, repaints included, and returns.
    void ProcessMessages();
    void ShowException(const std::exception& error);
    // Runs call from the message loop, after the messages already waiting.
    void QueueCall(std::function<void()> call);
    void Terminate();
    bool Terminated() const { return terminated_; }
    TForm* MainForm() const { return mainForm_; }

    // The text of the last exception shown, for tests.
    const std::string& LastExceptionMessage() const { return lastException_; }

private:
    std::unique_ptr<QApplication> qtApplication_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string lastException_;
};

extern TApplication* Application;
