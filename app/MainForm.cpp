#include "MainForm.h"

#include "ChannelWindow.h"
#include "CurrentChannel.h"
#include "DensityCounts.h"
#include "Dialogs.h"
#include "MainForm_dfm.h"
#include "PictureLayout.h"
#include "PictureMenu.h"
#include "Scale.h"

#include <algorithm>
#include <iterator>

TForm1* Form1 = nullptr;

namespace {

const bool formDescriptionRegistered = RegisterFormDescription(TForm1::ClassName(), MainFormDescription);

} // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), clock_([this] { return xmg->RefreshInterval(); }),
      channel_(std::make_unique<TChannelController>(Widget(), this, &traces_, [this] { NewWaveform(); }))
{
}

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

    const TPaletteBytes palette = DesignedPalette();
    std::copy(palette.begin(), palette.end(), std::begin(xmg->Palette));

    xmg->AssignPalette(0);
    xmg->ResizeBmp(0, PictureWidth, PictureHeight);
    xmg->AssignPalette(1);
    xmg->ResizeBmp(1, PictureWidth, PictureHeight);

    xmg->Canvas()->Draw(0, 0, xmg->Bmp[0]);

    // The response for whichever channel is chosen, which may have been before the
    // window was made; for the ideal channel this is BuildPulse().
    SetChannelSettings(ChannelSettings());

    // The window's own display, whose picture is the blank one just shown.
    display_ = DisplayRow(displayKind_).Make(TDisplayTarget{xmg, &clock_, &traces_}, displayOptions_);

    menu_ = new TPictureMenu(this, xmg,
                             {[this] { return PictureDescription(); }, [this] { ShowChannelWindow(); },
                              [this](TDisplay display) { SetDisplay(display); },
                              [this](std::optional<double> halfLife) { SetPersistence(halfLife); },
                              [this] { display_->Reset(); }});
    menu_->ShowDisplayChosen(displayKind_);
    menu_->ShowPersistenceChosen(displayOptions_.Persistence);
}

void TForm1::SetDisplay(TDisplay display)
{
    menu_->ShowDisplayChosen(display);
    if (display == displayKind_)
        return;
    displayKind_ = display;
    display_ = DisplayRow(display).Make(TDisplayTarget{xmg, &clock_, &traces_}, displayOptions_);
    display_->Reset();
}

void TForm1::SetPersistence(std::optional<double> halfLife)
{
    TDensityCounts::CheckPersistence(halfLife);
    displayOptions_.Persistence = halfLife;
    display_->OptionsChanged(displayOptions_);
    menu_->ShowPersistenceChosen(halfLife);
}

void TForm1::SetFrameTime(double seconds)
{
    clock_.SetFrameTime(seconds);
}

std::string TForm1::PictureDescription() const
{
    return DescribeChannel(ChannelSettings()) + "; " + display_->Describe();
}

void TForm1::ShowChannelWindow()
{
    channel_->ShowWindow();
}

TChannelWindow* TForm1::Channel() const
{
    return channel_->Window();
}

void TForm1::ApplyChannelSettings(const TChannelSettings& settings)
{
    channel_->Apply(settings);
}

void TForm1::NewWaveform()
{
    display_->SignalChanges();
    // A stream makes its own signal as it goes: a waveform for the Run would go unused.
    if (ChannelSettings().Source == TSourceKind::Run)
        SynthWave();
    traces_.Restart();
    channel_->ShowFigures();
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
    NewWaveform();
    DrawScale();
    // A Run pressed while the loop runs arrives in the message processing between two
    // frames: the loop that is running draws on from the new waveform, so that Run is
    // done here.
    if (runLoop_.Running())
        return;
    runLoop_.Run([this] {
        clock_.FrameStarts();
        DrawEyeFrame();
        if (OnFrameDrawn)
            OnFrameDrawn(this);
    });
    display_->Present();
}

void TForm1::FormClose(TObject*, TCloseAction&)
{
    StopFlag = true;
}

void DrawScale()
{
    DrawScaleOn(*Form1->Canvas(), Form1->Color());
}

void DrawEyeFrame()
{
    Form1->CurrentDisplay().DrawFrame();
}
