#pragma once

// The main window: the eye-diagram picture, Run and Stop.

#include "ChannelModel.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "XImage3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ChannelWindow;
class TDensityDisplay;
class TMenuItem;

// What the picture shows: the analogue screen's persistence, or how often traces crossed
// each pixel.
enum class TDisplay { Phosphor, Density };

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
    ChannelWindow* Channel() const { return channelWindow_.get(); }
    // Takes new channel settings at once: the waveform is made again with them, and a
    // running loop draws on from it.
    void ApplyChannelSettings(const TChannelSettings& settings);

    TDisplay Display() const { return display_; }
    // A running loop carries on in the new display at once; the density display starts
    // with no hits, and the phosphor from a cleared picture.
    void SetDisplay(TDisplay display);
    // The density display's half-life in seconds; empty for one that never fades.
    void SetPersistence(std::optional<double> halfLife);
    // Where no clock should decide the picture: time advances by seconds a frame, and
    // the density display is rendered every refresh of a 60 Hz screen in that time.
    void SetFrameTime(double seconds);

    // Runs after every frame drawn, in either display.
    TNotifyEvent OnFrameDrawn;
    // One frame in the density display: its traces counted, and the picture rendered
    // when the screen can next show it.
    void DrawDensityFrame();
    // Renders the density display into the picture and shows it.
    void PresentDensity();
    // How the picture is made, for the pictures saved of it: channel, then display.
    std::string PictureDescription() const;

protected:
    void DeclarePublished(TPublishedTable& published) override;

private:
    // Measures the waveform the frames are drawn from, for the Channel window if it is there.
    void ShowEyeFigures();

    // Seconds on the clock that decays the density display.
    double DensityClock() const;

    std::unique_ptr<ChannelWindow> channelWindow_;
    TDisplay display_ = TDisplay::Phosphor;
    std::unique_ptr<TDensityDisplay> density_;
    TMenuItem* displayItems_[2] = {};
    std::vector<TMenuItem*> persistenceItems_;
    std::optional<double> frameTime_;
    std::uint64_t densityFrames_ = 0;
};

// A description of the display for saved pictures, e.g. "density display, persistence 1 s".
std::string DescribeDisplay(TDisplay display, std::optional<double> persistence);

extern TForm1* Form1;

// Set by Stop and by closing the window; the run loop ends when it finds it set.
extern bool StopFlag;

// Draws the voltage scale left of the picture on the form itself.
void DrawScale();
// Fades bitmap 0 a step, draws one frame of the eye diagram into it and shows it.
void DrawEyeFrame();
