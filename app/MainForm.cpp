#include "MainForm.h"

#include "ChannelModel.h"
#include "Dialogs.h"
#include "Forms.h"
#include "MainForm_dfm.h"

TForm1* Form1 = nullptr;
bool StopFlag = false;

namespace {

const bool formDescriptionRegistered = RegisterFormDescription(TForm1::ClassName(), MainFormDescription);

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

    BuildPulse();
}

void TForm1::Button2Click(TObject*)
{
    StopFlag = true;
    Button1->SetFocus();
}

void TForm1::Button1Click(TObject*)
{
}

void TForm1::FormClose(TObject*, TCloseAction&)
{
    StopFlag = true;
}

