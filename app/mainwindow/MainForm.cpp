#include "MainForm.h"

#include "ChannelWindow.h"
#include "CurrentChannel.h"
#include "DensityCounts.h"
#include "DensityDisplay.h"
#include "EyeReport.h"
#include "Dialogs.h"
#include "MainForm_dfm.h"
#include "PictureLayout.h"
#include "PictureMenu.h"
#include "RememberedSettings.h"
#include "Scale.h"
#include "TimeAxis.h"
#include "WindowPlace.h"

#include <QWidget>

#include <algorithm>
#include <iterator>

TForm1* Form1 = nullptr;

namespace {

const bool formDescriptionRegistered = RegisterFormDescription(TForm1::ClassName(), MainFormDescription);

// How the windows' places are named in the settings.
constexpr const char* MainWindowName = "Main";
constexpr const char* ChannelWindowName = "Channel";

// The colours of the palette file at path, when it is a whole one; else the designed ones.
TPaletteBytes PaletteOrDesigned(const std::string& path)
{
    TPaletteBytes read{};
    if (!path.empty() && ReadPaletteFile(path, read.data()).empty())
        return read;
    return DesignedPalette();
}

} // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner), clock_([this] { return xmg->RefreshInterval(); }), traces_(WaveView(), RandomGen),
      channel_(std::make_unique<TChannelController>(Widget(), this, &traces_, [this] {
          // Settings applied, from the Channel window or the program.
          NewWaveform();
          if (remembered_) {
              remembered_->RememberChannel(ChannelSettings());
              remembered_->RememberSource(Source());
          }
      }))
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
    // What the user chose in the last run, for the window program; nothing for the
    // snapshot program and the tests, which start as designed.
    remembered_ = KeptSettings();
    // Load Palette proposes the palette last loaded; without one, none (see PictureMenu).
    xmg->PalFileName = remembered_ ? remembered_->LastPaletteLoaded() : std::string();

    xmg->SetLeft(PictureLeft);
    xmg->SetTop(PictureTop);
    xmg->SetHeight(PictureHeight);
    xmg->SetWidth(PictureWidth);

    xmg->Bmp[0]->SetHeight(PictureHeight);
    xmg->Bmp[0]->SetWidth(PictureWidth);
    xmg->Bmp[1]->SetHeight(PictureHeight);
    xmg->Bmp[1]->SetWidth(PictureWidth);

    const TPaletteBytes palette = remembered_ ? PaletteOrDesigned(remembered_->ShownPalette()) : DesignedPalette();
    std::copy(palette.begin(), palette.end(), std::begin(xmg->Palette));

    xmg->AssignPalette(0);
    xmg->ResizeBmp(0, PictureWidth, PictureHeight);
    xmg->AssignPalette(1);
    xmg->ResizeBmp(1, PictureWidth, PictureHeight);

    xmg->Canvas()->Draw(0, 0, xmg->Bmp[0]);

    // The channel chosen in the last run; nothing is drawn from the generators until Run.
    if (remembered_)
        ChooseChannelSettings({remembered_->Channel(), remembered_->Source()});

    if (remembered_) {
        displayKind_ = remembered_->Display();
        displayOptions_.Persistence = remembered_->Persistence();
        displayOptions_.Mapping = remembered_->Mapping();
        displayOptions_.Contours = remembered_->Contours();
    }
    // The window's own display. Its picture shows the frame and the crosses from the
    // start, black inside until Run; the scale and the time axis stand beside it. A Run
    // draws all of them again, so the frames it draws are the same either way.
    display_ = DisplayRow(displayKind_).Make(TDisplayTarget{xmg, &clock_, &traces_}, displayOptions_);
    display_->Reset();
    DrawScaleOn(*Canvas(), Color());
    DrawTimeAxisOn(*Canvas(), Color());

    TPictureMenuActions actions;
    actions.Description = [this] { return PictureDescription(); };
    actions.ShowChannelWindow = [this] { ShowChannelWindow(); };
    actions.ChooseDisplay = [this](TDisplay display) { SetDisplay(display); };
    actions.ChoosePersistence = [this](std::optional<double> halfLife) { SetPersistence(halfLife); };
    actions.ChooseMapping = [this](const TDensityMapping& mapping) { SetMapping(mapping); };
    actions.ChooseContours = [this](bool on) { SetContours(on); };
    actions.Clear = [this] { display_->Reset(); };
    actions.RestoreDefaults = [this] { RestoreDefaults(); };
    actions.PaletteLoaded = [this](const std::string& path) {
        if (remembered_) {
            remembered_->RememberPaletteLoaded(path);
            remembered_->RememberShownPalette(path);
        }
    };
    actions.PictureSavedIn = [this](const std::string& folder) {
        if (remembered_)
            remembered_->RememberPictureFolder(folder);
    };
    menu_ = new TPictureMenu(this, xmg, std::move(actions));
    menu_->ShowDisplayChosen(displayKind_);
    menu_->ShowPersistenceChosen(displayOptions_.Persistence);
    menu_->ShowMappingChosen(displayOptions_.Mapping);
    menu_->ShowContoursChosen(displayOptions_.Contours);

    if (remembered_) {
        menu_->SetPictureFolder(remembered_->PictureFolder());
        // Where the windows stood, when a screen there is now still shows them.
        const std::optional<QPoint> place = remembered_->WindowPlace(MainWindowName);
        if (place && CanBeReached(*place, Widget()->size(), ScreenAreas())) {
            SetPosition(poDesigned);
            StandAt(*Widget(), *place);
        }
        channel_->OpenFirstAt(remembered_->WindowPlace(ChannelWindowName));
    }
}

void TForm1::RestoreDefaults()
{
    const TSignalSettings designed;
    ApplyChannelSettings(designed);
    if (TChannelWindow* window = ChannelWindow())
        window->ShowSettings(designed);
    SetDisplay(Displays().front().Kind);
    SetPersistence(TDisplayOptions{}.Persistence);
    SetMapping(TDisplayOptions{}.Mapping);
    SetContours(TDisplayOptions{}.Contours);
    menu_->ShowPalette(DesignedPalette());
    if (remembered_)
        remembered_->RememberShownPalette({});
}

void TForm1::SetDisplay(TDisplay display)
{
    menu_->ShowDisplayChosen(display);
    if (display == displayKind_)
        return;
    displayKind_ = display;
    display_ = DisplayRow(display).Make(TDisplayTarget{xmg, &clock_, &traces_}, displayOptions_);
    display_->Reset();
    if (remembered_)
        remembered_->RememberDisplay(display);
}

void TForm1::SetPersistence(std::optional<double> halfLife)
{
    TDensityCounts::CheckPersistence(halfLife);
    displayOptions_.Persistence = halfLife;
    display_->OptionsChanged(displayOptions_);
    menu_->ShowPersistenceChosen(halfLife);
    if (remembered_)
        remembered_->RememberPersistence(halfLife);
}

void TForm1::SetMapping(const TDensityMapping& mapping)
{
    displayOptions_.Mapping = mapping;
    display_->OptionsChanged(displayOptions_);
    menu_->ShowMappingChosen(mapping);
    if (remembered_)
        remembered_->RememberMapping(mapping);
}

void TForm1::SetContours(bool on)
{
    displayOptions_.Contours = on;
    display_->OptionsChanged(displayOptions_);
    menu_->ShowContoursChosen(on);
    if (remembered_)
        remembered_->RememberContours(on);
}

void TForm1::SetFrameTime(double seconds)
{
    clock_.SetFrameTime(seconds);
}

std::string TForm1::PictureDescription() const
{
    return DescribeSignal(channel_->Signal()) + "; " + display_->Describe();
}

void TForm1::ShowChannelWindow()
{
    channel_->ShowWindow();
    ChannelWindow()->DensityScaleNote = [this]() -> std::string {
        const auto* density = dynamic_cast<const TDensityDisplay*>(display_.get());
        const std::optional<TDensityCounts::TScaleReading> scale = density ? density->Counts().LastScale() : std::nullopt;
        if (!scale)
            return {};
        return "Density " + DensityScaleText(DescribeMapping(density->Counts().Mapping()), scale->TopHits,
                                             scale->BottomHits, scale->BusiestHits);
    };
}

TChannelWindow* TForm1::ChannelWindow() const
{
    return channel_->Window();
}

void TForm1::ApplyChannelSettings(const TSignalSettings& settings)
{
    channel_->Apply(settings);
}

void TForm1::NewWaveform()
{
    display_->SignalAboutToChange();
    // A stream makes its own signal as it goes: a waveform for the Run would go unused.
    if (Source() == TSourceKind::Run)
        SynthWave(channel_->Channel());
    traces_.Restart(channel_->Channel(), Source());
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
    DrawTimeAxis();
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
    if (remembered_) {
        remembered_->RememberWindowPlace(MainWindowName, StandingPlace(*Widget()));
        if (const TChannelWindow* window = ChannelWindow())
            remembered_->RememberWindowPlace(ChannelWindowName, StandingPlace(*window));
    }
}

void DrawScale()
{
    DrawScaleOn(*Form1->Canvas(), Form1->Color());
}

void DrawTimeAxis()
{
    DrawTimeAxisOn(*Form1->Canvas(), Form1->Color());
}

void DrawEyeFrame()
{
    Form1->CurrentDisplay().DrawFrame();
}
