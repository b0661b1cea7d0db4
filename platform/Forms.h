#pragma once

// Windows and the application object that runs them: a form is a top-level window built
// from its description, with a canvas of its own; the application object makes the
// forms, runs the message loop until the main form closes, and shows what goes wrong in
// an event handler.

#include "Controls.h"
#include "FormReader.h"
#include "Graphics.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QImage;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poDesktopCenter, poScreenCenter };

class TForm : public TControl, private TCanvasSurface {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    static const char* ClassName() { return "TForm"; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    int ClientWidth() const;
    void SetClientWidth(int width);
    int ClientHeight() const;
    void SetClientHeight(int height);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont* Font() { return &font_; }
    TCanvas* Canvas() { return &canvas_; }
    bool Visible() const;

    void Show();
    // Asks the form to close, as the window's close box does.
    void Close();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    bool SetProperty(std::string_view name, const TPropertyValue& value) override;
    bool SetEvent(std::string_view name, const TEventHandler& handler) override;

    // Builds the form from its description: creates each listed component by class,
    // fills the published member of its name, sets its properties, binds its events.
    void ReadDescription(std::string_view text);
    // Runs OnCreate once the form is built.
    void DoCreate();
    // The window's closing: runs OnClose and tells whether the window may close.
    bool CloseQuery();

    // What the form's canvas has drawn; null until it was first drawn on.
    const QImage* SurfaceImage() const { return surface_.get(); }

protected:
    virtual void DeclarePublished(TPublishedTable&) {}

private:
    QImage& Surface() override;
    void SurfaceChanged() override;
    void ApplyWindowFlags();
    void ApplyTabOrder();

    std::unique_ptr<QImage> surface_;
    TFont font_;
    TCanvas canvas_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDesigned;
    TColor color_ = clBtnFace;
    int clientWidth_ = 640;
    int clientHeight_ = 480;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // The program's name as its messages give it, and as the display is told; the
    // program sets it before Initialize.
    std::string ProgramName;
    // Called with the reason when no display can be opened, for example `cannot open
    // the X display ":99" (DISPLAY): could not connect to display :99`, or one opens with
    // no screen to show a window on. It must end the program: the display's start-up
    // cannot go on from there. Without one, or if it returns, the program aborts.
    std::function<void(const std::string& reason)> OnDisplayFailure;

    // Keeps the user's settings where they are safe (UseConfigurationFolderSafely), then
    // connects to the display.
    void Initialize();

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
    // Handles every message that is waiting, repaints included, and returns. Made after
    // every frame, so it looks for them only every MessageCheckInterval and returns at
    // once in between; calls queued with QueueCall since the last look are run at once.
    void ProcessMessages();
    static constexpr std::chrono::microseconds MessageCheckInterval{250};
    // The clock ProcessMessages paces its looks by; the steady clock unless a test gives
    // another.
    using TMessageClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetMessageClock(TMessageClock clock);
    // Writes the message to stderr and shows it in a box, without waiting for the box:
    // a handler's failure never stalls the program.
    void ShowException(const std::exception& error);
    // Handles messages until every box ShowException put up has been closed.
    void WaitUntilMessagesRead();
    // Runs call from the message loop, after the messages already waiting.
    void QueueCall(std::function<void()> call);
    void Terminate();
    TForm* MainForm() const { return mainForm_; }
    // The running program's file, with its full path.
    std::string ExeName() const;

    // The text of the last exception shown, for tests.
    const std::string& LastExceptionMessage() const { return lastException_; }

private:
    [[noreturn]] void FailForDisplay(const std::string& reason);

    // What the display is told the program is called: declared before the application,
    // so that they outlive it, as Qt asks of its arguments.
    std::string qtProgramName_;
    std::vector<char*> qtArguments_;
    int qtArgumentCount_ = 1;
    std::unique_ptr<QApplication> qtApplication_;
    TMessageClock messageClock_ = &std::chrono::steady_clock::now;
    // When ProcessMessages last looked for messages, and whether a call has been queued
    // since.
    std::chrono::steady_clock::time_point lastMessageCheck_{};
    std::atomic<bool> callsQueued_{false};
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string lastException_;
};

extern TApplication* Application;
