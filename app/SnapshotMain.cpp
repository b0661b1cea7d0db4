// eyediagram-snapshot FRAMES OUT.png: starts the program as usual, presses Run, lets
// FRAMES frames be drawn and shown, presses Stop and writes the window's client area as
// it is then shown to OUT.png. Needs no display.

#include "FormImage.h"
#include "MainForm.h"
#include "Program.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr const char* Usage = "usage: eyediagram-snapshot FRAMES OUT.png";

int Fail(const char* message, const char* detail = "", int code = 2)
{
    std::fprintf(stderr, "eyediagram-snapshot: %s%s\n", message, detail);
    return code;
}

int Help()
{
    std::printf("%s\n"
                "Starts the eye diagram as the window does, presses Run, lets FRAMES frames be\n"
                "drawn and shown, presses Stop and writes what the window then shows, scale\n"
                "included, to OUT.png. Needs no display: it draws headless.\n"
                "\n"
                "Exit status: 0 when the picture was written; 1 when no display could be opened\n"
                "or start-up failed; 2 for bad arguments or a picture that could not be written,\n"
                "in which case any file OUT.png held is left as it was.\n",
                Usage);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help")
        return Help();
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("eyediagram-snapshot %s\n", EYEDIAGRAM_VERSION);
        return 0;
    }
    if (argc != 3)
        return Fail(Usage);
    const std::string_view framesText = argv[1];
    long frames = 0;
    const auto [end, error] = std::from_chars(framesText.data(), framesText.data() + framesText.size(), frames);
    if (error != std::errc() || end != framesText.data() + framesText.size() || frames < 1)
        return Fail("FRAMES must be a whole number from 1 up, not ", argv[1]);
    const std::string outPath = argv[2];
    if (outPath.empty())
        return Fail("OUT.png is empty: name the file to write");
    // Found out before any frame is drawn, and without touching what is there.
    std::string why;
    if (!CanSaveFile(outPath, why))
        return Fail("cannot write ", (outPath + ": " + why).c_str());

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0')
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    TApplication application;
    application.ProgramName = "eyediagram-snapshot";
    application.OnDisplayFailure = [](const std::string& reason) {
        ExitForNoDisplay("eyediagram-snapshot", reason, "leave QT_QPA_PLATFORM unset to draw without a display");
    };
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
                    saved = TFormImage(Form1).SaveToFile(outPath, why);
                    Form1->Close();
                });
            });
    };
    Application->QueueCall([] { Form1->Button1->Click(); });
    Application->Run();
    Form1 = nullptr;
    return saved ? 0 : Fail("cannot write ", (outPath + ": " + why).c_str());
}
