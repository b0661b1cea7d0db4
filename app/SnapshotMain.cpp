// eyediagram-snapshot FRAMES OUT.png: starts the program as usual, presses Run, lets
// FRAMES frames be drawn and shown, presses Stop and writes the window's client area as
// it is then shown to OUT.png. Needs no display.

#include "Forms.h"
#include "MainForm.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

int Fail(const char* message, const char* detail = "", int code = 2)
{
    std::fprintf(stderr, "eyediagram-snapshot: %s%s\n", message, detail);
    return code;
}

// Whether a picture can be written at path, found out before any frame is drawn and
// without leaving a file behind.
bool Writable(const char* path)
{
    std::error_code error;
    const bool existed = std::filesystem::exists(path, error);
    if (existed && !std::filesystem::is_regular_file(path, error))
        return false;
    if (!std::ofstream(path, std::ios::binary | std::ios::app))
        return false;
    if (!existed)
        std::filesystem::remove(path, error);
    return true;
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
    if (!Writable(outPath))
        return Fail("cannot write ", outPath);

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0')
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication application;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
    } catch (const std::exception& error) {
        return Fail("start-up failed: ", error.what(), 1);
    }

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
