#include "MainForm.h"

#include "ChannelModel.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MainForm_dfm.h"
#include "PictureMenu.h"
#include "Raster.h"

TForm1* Form1 = nullptr;
bool StopFlag = false;

namespace {

const bool formDescriptionRegistered = RegisterFormDescription(TForm1::ClassName(), MainFormDescription);

constexpr int TracesPerFrame = 15;
constexpr int WindowIntervals = 20; // two bit periods of samples
constexpr int ColumnsPerInterval = 25;
constexpr int LastColumn = 499;
constexpr std::uint16_t TraceColour = 127;
constexpr std::uint16_t BorderColour = 10;
constexpr std::uint16_t MarkerColour = 2;

struct Stroke {
    std::uint32_t x0, y0, x1, y1;
};

// Crosses at the two bit-rate sampling instants (columns 125 and 375) on the values
// halfway between the five ideal levels; each pair of strokes is one cross.
constexpr Stroke MarkerStrokes[] = {
    {125, 335, 125, 305}, {110, 320, 140, 320}, {125, 255, 125, 225}, {110, 240, 140, 240},
    {125, 175, 125, 145}, {110, 160, 140, 160}, {125, 65, 125, 95},   {110, 80, 140, 80},
    {375, 335, 375, 305}, {360, 320, 390, 320}, {375, 255, 375, 225}, {360, 240, 390, 240},
    {375, 175, 375, 145}, {360, 160, 390, 160}, {375, 65, 375, 95},   {360, 80, 390, 80},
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

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {}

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

    xmg->SetLeft(50);
    xmg->SetTop(20);
    xmg->SetHeight(400);
    xmg->SetWidth(500);

    xmg->Bmp[0]->SetHeight(400);
    xmg->Bmp[0]->SetWidth(500);
    xmg->Bmp[1]->SetHeight(400);
    xmg->Bmp[1]->SetWidth(500);

    // The persistence ramp, black to cyan, which the fade walks down one step a frame.
    for (int i = 0; i < 32; ++i) {
        std::uint8_t* entry = &xmg->Palette[4 * (96 + i)];
        entry[0] = 0;
        entry[1] = static_cast<std::uint8_t>(8 * i);
        entry[2] = static_cast<std::uint8_t>(8 * i);
    }
    const auto setEntry = [this](int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        xmg->Palette[4 * index] = red;
        xmg->Palette[4 * index + 1] = green;
        xmg->Palette[4 * index + 2] = blue;
    };
    setEntry(0, 0, 0, 0);   // background
    setEntry(2, 0, 128, 0); // sampling markers
    setEntry(10, 0, 255, 0); // frame border

    xmg->AssignPalette(0);
    xmg->ResizeBmp(0, 500, 400);
    xmg->AssignPalette(1);
    xmg->ResizeBmp(1, 500, 400);

    xmg->Canvas()->Draw(0, 0, xmg->Bmp[0]);

    // The response for whichever channel is chosen, which may have been before the
    // window was made; for the ideal channel this is BuildPulse().
    SetChannelSettings(ChannelSettings());

    AddPictureMenu(this);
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
    SynthWave();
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
        Application->ProcessMessages();
    }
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

void DrawBorderAndMarkers(RowTable rows)
{
    DrawFrame(rows, 0, 0, 499, 399, BorderColour);
    for (const Stroke& stroke : MarkerStrokes)
        DrawLine(rows, stroke.x0, stroke.y0, stroke.x1, stroke.y1, MarkerColour);
}

void DrawEyeFrame()
{
    TXImage3* picture = Form1->xmg;
    const RowTable rows = picture->Rows[0];
    for (int trace = 0; trace < TracesPerFrame; ++trace) {
        // Window starts fall on bit-cell boundaries, so samples 5 and 15 of every window
        // are the sampling instants under the markers.
        const int start = 200 + 10 * (RandomGen.Next() % 700);
        // Each sample ends one segment and starts the next: its row is worked out once.
        std::uint32_t sampleRows[WindowIntervals + 1];
        for (int k = 0; k <= WindowIntervals; ++k)
            sampleRows[k] = static_cast<std::uint32_t>(SampleRow(Wave[start + k]));
        for (int k = 0; k < WindowIntervals; ++k) {
            const auto x0 = static_cast<std::uint32_t>(ColumnsPerInterval * k);
            const auto x1 = static_cast<std::uint32_t>(k + 1 < WindowIntervals ? x0 + ColumnsPerInterval : LastColumn);
            DrawLine(rows, x0, sampleRows[k], x1, sampleRows[k + 1], TraceColour);
        }
    }
    DrawBorderAndMarkers(rows);
    // Shown before the fade, so the newest traces appear at the brightest step.
    picture->Canvas()->Draw(0, 0, picture->Bmp[0]);
    FadeBmp(rows, 400, 500);
}
