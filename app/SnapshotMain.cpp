// eyediagram-snapshot FRAMES OUT.png: starts the program as usual, presses Run, lets
// FRAMES frames be drawn and shown, presses Stop and writes the window's client area as
// it is then shown to OUT.png. Needs no display.

#include "Forms.h"
#include "MainForm.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

int Fail(const char* message, const char* detail = "")
{
    std::fprintf(stderr, "eyediagram-snapshot: %s%s\n", message, detail);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Fail("usage: eyediagram-snapshot FRAMES OUT.png");
    const std::string_view framesText = argv[1];
    long frames = 0;
    const auto [end, error] = std::from_chars(framesText.data(), framesText.data() + framesText.size(), frames);
    if (error != std::errc() || end != framesText.data() + framesText.size() || frames < 1)
        return Fail("FRAMES must be a whole number from 1 up, not ", argv[1]);
    const char* outPath = argv[2];
    if (!std::ofstream(outPath, std::ios::binary | std::ios::app))
        return Fail("cannot write ", outPath);

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application;
    Application->Initialize();
    Application->CreateForm(Form1);

    long shown = 0;
    bool saved = false;
    // One change of the picture's canvas per frame: the frame's copy to the screen.
    Form1->xmg->Canvas()->OnChange = [&](TObject*) {
        if (++shown == frames)
            Application->QueueCall([&] {
                Form1->Button2->Click();
                Application->QueueCall([&] {
                    saved = SaveFormImage(Form1, outPath);
                    Form1->Close();
                });
            });
    };
    Application->QueueCall([] { Form1->Button1->Click(); });
    Application->Run();
    Form1 = nullptr;
    return saved ? 0 : Fail("cannot write ", outPath);
}
