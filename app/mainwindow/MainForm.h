#pragma once

// The main window: the eye-diagram picture, Run and Stop. It wires the parts together:
// the run loop, the display the picture shows, the channel's window and the menu.

#include "ChannelController.h"
#include "DisplayClock.h"
#include "Displays.h"
#include "Forms.h"
#include "RunLoop.h"
#include "StdCtrls.h"
#include "XImage3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TChannelWindow;
class TSweepWindow;
class TPictureMenu;
class TRememberedSettings;

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;
    static const char* ClassName() { return "TForm1"; }

    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TXImage3* xmg = nullptr;

    void FormCreate(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // The "Channel" window (Ctrl+K), made when first asked for.
    void ShowChannelWindow();
    TChannelWindow* ChannelWindow() const;
    // The SNR sweep, once opened from the Channel window.
    TSweepWindow* ChannelSweep() const { return channel_->Sweep(); }
    // Takes new channel settings at once: the waveform is made again with them, and a
    // running loop draws on from it.
    void ApplyChannelSettings(const TSignalSettings& settings);
    // Takes channel settings as the window's start-up does: no waveform is made before Run.
    void ChooseChannelSettings(const TSignalSettings& settings) { channel_->Choose(settings); }
    // The present channel and source of the traces.
    const TChannelSettings& ChannelSettings() const { return channel_->Channel().Settings(); }
    TSourceKind Source() const { return channel_->Source(); }

    TDisplay DisplayKind() const { return displayKind_; }
    TEyeDisplay& CurrentDisplay() const { return *display_; }
    // A running loop carries on in the new display at once, which starts its picture
    // afresh; choosing the display shown changes nothing.
    void SetDisplay(TDisplay display);
    // The density display's half-life in seconds; empty for one that never fades.
    void SetPersistence(std::optional<double> halfLife);
    // How the density display maps its counts to the ramp; shown at once.
    void SetMapping(const TDensityMapping& mapping);
    // Whether either display draws the error-rate contours.
    void SetContours(bool on);
    // Where no clock should decide the picture: time advances by seconds a frame, and
    // the density display is rendered every refresh of a 60 Hz screen in that time.
    void SetFrameTime(double seconds);
    // The designed channel, display, persistence and colours, running or stopped.
    void RestoreDefaults();
    TPictureMenu* Menu() const { return menu_; }

    // Runs after every frame drawn, in either display.
    TNotifyEvent OnFrameDrawn;
    // How the picture is made, for the pictures saved of it: channel, then display.
    std::string PictureDescription() const;
    // Seeds the streams made from now on.
    void SetStreamSeed(std::uint64_t seed) { traces_.SetSeed(seed); }
    // The figures of the traces drawn, as the Channel window shows them.
    const TEyeStatistics& FigureStatistics() const { return traces_.Statistics(); }
    const TBitCount& ViterbiCount() const { return traces_.ViterbiCount(); }
    const TBitCount& NpCount() const { return traces_.NpCount(); }

protected:
    void DeclarePublished(TPublishedTable& published) override;

private:
    // The waveform made anew from the present channel, and the traces and figures with it.
    void NewWaveform();
    // The user's settings when the program keeps them (KeptSettings), else null: every
    // change is written there at once, and the windows' places when the window closes.
    TRememberedSettings* remembered_ = nullptr;

    TDisplayClock clock_;
    TTraceSource traces_;
    TDisplayOptions displayOptions_;
    TDisplay displayKind_ = TDisplay::Phosphor;
    std::unique_ptr<TEyeDisplay> display_;
    TRunLoop runLoop_;
    std::unique_ptr<TChannelController> channel_;
    TPictureMenu* menu_ = nullptr;
};

extern TForm1* Form1;

// Draws the voltage scale left of the picture on the form itself.
void DrawScale();
// Draws the time axis's labels under the picture on the form itself.
void DrawTimeAxis();
// Draws one frame of the eye diagram in the form's display.
void DrawEyeFrame();
