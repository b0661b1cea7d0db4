#include "MainForm.h"

#include "ChannelModel.h"
#include "ChannelWindow.h"
#include "DensityDisplay.h"
#include "Dialogs.h"
#include "EyeFrame.h"
#include "MainForm_dfm.h"
#include "PictureLayout.h"
#include "PictureMenu.h"
#include "Raster.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

TForm1* Form1 = nullptr;
bool StopFlag = false;

namespace {

const bool formDescriptionRegistered = RegisterFormDescription(TForm1::ClassName(), MainFormDescription);

// The density display's half-lives the menu offers.
const std::pair<const char*, std::optional<double>> PersistenceChoices[] = {
    {"0.1 s", 0.1}, {"0.3 s", 0.3}, {"1 s", 1.0}, {"3 s", 3.0}, {"10 s", 10.0}, {"Infinite", std::nullopt},
};

struct ScaleLabel {
    const char* text;
    int x, y;
};

constexpr ScaleLabel ScaleLabels[] = {
    {"+2.0", 8, 55},  {"+1.5", 8, 95},   {"+1.0", 8, 135},  {"+0.5", 8, 175}, {"0.0", 13, 215},
    {"-0.5", 10, 255}, {"-1.0", 10, 295}, {"-1.5", 10, 335}, {"-2.0", 10, 375},
};

// Whether a Run's loop is drawing; cleared however the loop is left, an exception
// from a frame included.
bool loopRunning = false;

struct TLoopExit {
    ~TLoopExit() { loopRunning = false; }
};

} // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner), density_(std::make_unique<TDensityDisplay>()) {}

TForm1::~TForm1() = default;

void TForm1::DeclarePublished(TPublishedTable& published)
{
    published.Field("Button1", Button1);
    published.Field("Button2", Button2);
    published.Field("xmg", xmg);
    published.Method("FormCreate", this, &TForm1::FormCreate);
    published.Method("Button2Click", this, &TForm1::Button2Click);
    published.Method("Button1Click", this, &TForm1::Button1Click);
    published.Method("FormClose", this, &TForm1::FormClose);
}

void TForm1::FormCreate(TObject*)
{
    // Only the picture's palette-file dialog is concerned; the window never opens it.
    ForceCurrentDirectory = true;
    xmg->PalFileName = "oscfade1.pal";

    xmg->SetLeft(PictureLeft);
    xmg->SetTop(PictureTop);
    xmg->SetHeight(PictureHeight);
    xmg->SetWidth(PictureWidth);

    xmg->Bmp[0]->SetHeight(PictureHeight);
    xmg->Bmp[0]->SetWidth(PictureWidth);
    xmg->Bmp[1]->SetHeight(PictureHeight);
    xmg->Bmp[1]->SetWidth(PictureWidth);

    // The persistence ramp, black to cyan, which the fade walks down one step a frame.
    for (int i = 0; i < RampSteps; ++i) {
        std::uint8_t* entry = &xmg->Palette[4 * (RampFirst + i)];
        entry[0] = 0;
        entry[1] = static_cast<std::uint8_t>(8 * i);
        entry[2] = static_cast<std::uint8_t>(8 * i);
    }
    const auto setEntry = [this](int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        xmg->Palette[4 * index] = red;
        xmg->Palette[4 * index + 1] = green;
        xmg->Palette[4 * index + 2] = blue;
    };
    setEntry(BackgroundIndex, 0, 0, 0);
    setEntry(MarkerIndex, 0, 128, 0);
    setEntry(BorderIndex, 0, 255, 0);

    xmg->AssignPalette(0);
    xmg->ResizeBmp(0, PictureWidth, PictureHeight);
    xmg->AssignPalette(1);
    xmg->ResizeBmp(1, PictureWidth, PictureHeight);

    xmg->Canvas()->Draw(0, 0, xmg->Bmp[0]);

    // The response for whichever channel is chosen, which may have been before the
    // window was made; for the ideal channel this is BuildPulse().
    SetChannelSettings(ChannelSettings());

    auto* menu = new TPictureMenu(this, xmg);
    menu->Description = [this] { return PictureDescription(); };
    menu->Add("Channel...", "Ctrl+K", [this](TObject*) { ShowChannelWindow(); });
    TMenuItem* display = menu->Add("Display", "", nullptr);
    displayItems_[0] = display->Add("Phosphor", "", [this](TObject*) { SetDisplay(TDisplay::Phosphor); });
    displayItems_[1] = display->Add("Density", "", [this](TObject*) { SetDisplay(TDisplay::Density); });
    for (TMenuItem* item : displayItems_)
        item->SetRadioItem(true);
    displayItems_[0]->SetChecked(true);
    TMenuItem* persistence = display->Add("Density Persistence", "", nullptr);
    for (const auto& [caption, halfLife] : PersistenceChoices) {
        TMenuItem* item = persistence->Add(caption, "", [this, halfLife](TObject*) { SetPersistence(halfLife); });
        item->SetRadioItem(true);
        item->SetChecked(halfLife == density_->Persistence());
        persistenceItems_.push_back(item);
    }
}

void TForm1::SetDisplay(TDisplay display)
{
    displayItems_[display == TDisplay::Density]->SetChecked(true);
    if (display == display_)
        return;
    display_ = display;
    if (display == TDisplay::Density) {
        // No hits yet, shown at once: running or stopped, the picture is the density's.
        density_->Clear();
        PresentDensity();
        return;
    }
    // The density's picture is no phosphor's: the fade starts from black.
    std::fill_n(xmg->Rows[0][0], std::size_t{PictureBitmapWidth} * PictureHeight, std::uint8_t{BackgroundIndex});
    DrawBorderAndMarkers(xmg->Rows[0]);
    xmg->Canvas()->Draw(0, 0, xmg->Bmp[0]);
}

void TForm1::SetPersistence(std::optional<double> halfLife)
{
    density_->SetPersistence(halfLife);
    for (std::size_t i = 0; i < persistenceItems_.size(); ++i)
        persistenceItems_[i]->SetChecked(PersistenceChoices[i].second == halfLife);
}

void TForm1::SetFrameTime(double seconds)
{
    frameTime_ = seconds;
}

double TForm1::DensityClock() const
{
    if (frameTime_)
        return static_cast<double>(densityFrames_) * *frameTime_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void TForm1::DrawDensityFrame()
{
    for (int trace = 0; trace < TracesPerFrame; ++trace)
        density_->AddTrace(NextWindowStart());
    ++densityFrames_;
    const double refresh = frameTime_ ? 1.0 / 60 : xmg->RefreshInterval();
    if (density_->FrameDrawn(DensityClock(), refresh))
        PresentDensity();
}

void TForm1::PresentDensity()
{
    const RowTable rows = xmg->Rows[0];
    density_->Render(rows, DensityClock());
    DrawBorderAndMarkers(rows);
    xmg->Canvas()->Draw(0, 0, xmg->Bmp[0]);
}

std::string TForm1::PictureDescription() const
{
    return DescribeChannel(ChannelSettings()) + "; " + DescribeDisplay(display_, density_->Persistence());
}

std::string DescribeDisplay(TDisplay display, std::optional<double> persistence)
{
    if (display == TDisplay::Phosphor)
        return "phosphor display";
    if (!persistence)
        return "density display, persistence infinite";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", *persistence);
    return std::string("density display, persistence ") + seconds + " s";
}

void TForm1::ShowChannelWindow()
{
    if (!channelWindow_) {
        channelWindow_ = std::make_unique<ChannelWindow>(Widget());
        channelWindow_->OnSettingsChanged = [this](const TChannelSettings& settings) {
            CallHandler([&] { ApplyChannelSettings(settings); });
        };
    }
    channelWindow_->ShowSettings(ChannelSettings());
    channelWindow_->ShowFigures(MeasureEye());
    channelWindow_->Open();
}

void TForm1::ApplyChannelSettings(const TChannelSettings& settings)
{
    // The traces noted so far are of the waveform that is about to go.
    density_->CountTraces();
    SetChannelSettings(settings);
    // As a Run pressed while running: the loop, if one runs, draws on from the new
    // waveform. Stopped, the waveform is there for the figures, and the next Run makes
    // its own as always.
    SynthWave();
    ShowEyeFigures();
}

void TForm1::ShowEyeFigures()
{
    if (channelWindow_)
        channelWindow_->ShowFigures(MeasureEye());
}

void TForm1::Button2Click(TObject*)
{
    StopFlag = true;
    Button1->SetFocus();
}

void TForm1::Button1Click(TObject*)
{
    StopFlag = false;
    Button2->SetFocus();
    density_->CountTraces();
    SynthWave();
    ShowEyeFigures();
    DrawScale();
    // A Run pressed while the loop runs arrives in the message processing between two
    // frames. Starting a second loop there would nest one more loop on the stack per
    // press, and a held-down accelerator would overflow it; the loop that is running
    // already draws from the new waveform, so that Run is done here.
    if (loopRunning)
        return;
    loopRunning = true;
    const TLoopExit loopExit;
    // Stop and closing the window happen inside the message processing as well.
    while (!StopFlag) {
        DrawEyeFrame();
        if (OnFrameDrawn)
            OnFrameDrawn(this);
        Application->ProcessMessages();
    }
    // The density display shows every trace counted, those since its last render too.
    if (display_ == TDisplay::Density)
        PresentDensity();
}

void TForm1::FormClose(TObject*, TCloseAction&)
{
    StopFlag = true;
}

void DrawScale()
{
    TCanvas* canvas = Form1->Canvas();
    canvas->MoveTo(40, 60);
    canvas->LineTo(40, 380);
    for (int k = 0; k <= 8; ++k) {
        canvas->MoveTo(32, 60 + 40 * k);
        canvas->LineTo(41, 60 + 40 * k);
    }
    for (int k = 0; k <= 39; ++k) {
        canvas->MoveTo(36, 60 + 8 * k);
        canvas->LineTo(41, 60 + 8 * k);
    }
    canvas->Brush()->SetStyle(bsClear);
    for (const ScaleLabel& label : ScaleLabels)
        canvas->TextOut(label.x, label.y, label.text);
}

void DrawEyeFrame()
{
    if (Form1->Display() == TDisplay::Density) {
        Form1->DrawDensityFrame();
        return;
    }
    TXImage3* picture = Form1->xmg;
    const RowTable rows = picture->Rows[0];
    // The last frame fades before this one is drawn, so that between frames the bitmap
    // holds the frame shown, which the picture repaints from. The whole block, rows of
    // the bitmap's full width: a run of the picture's width per row would stop 1,600
    // bytes short of the top, where a trace of a noisy channel can reach and would then
    // never fade.
    FadeBmp(rows, PictureHeight, PictureBitmapWidth);
    DrawTraces(rows);
    DrawBorderAndMarkers(rows);
    // Shown unfaded, so the newest traces appear at the brightest step.
    picture->Canvas()->Draw(0, 0, picture->Bmp[0]);
}
