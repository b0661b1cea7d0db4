#pragma once

// The main window: the eye-diagram picture, Run and Stop.

#include "ChannelModel.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "XImage3.h"

#include <memory>

class ChannelWindow;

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

protected:
    void DeclarePublished(TPublishedTable& published) override;

private:
    // Measures the waveform the frames are drawn from, for the Channel window if it is there.
    void ShowEyeFigures();

    std::unique_ptr<ChannelWindow> channelWindow_;
};

extern TForm1* Form1;

// Set by Stop and by closing the window; the run loop ends when it finds it set.
extern bool StopFlag;

// Draws the voltage scale left of the picture on the form itself.
void DrawScale();
// Draws one frame of the eye diagram into bitmap 0, shows it and fades it.
void DrawEyeFrame();
