// eyediagram [--help | --version]: the window.

#include "Program.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

int Help(const std::string& name)
{
    std::printf("usage: %s [--help | --version]\n"
                "Opens the window that draws the eye diagram of an EPR4-equalised read channel\n"
                "live. Run (Alt+R) starts it, Stop (Alt+S) ends it. Right-click the picture (or\n"
                "press the Menu key) for its menu:\n"
                "  Save Picture... (Ctrl+S)  writes the window as shown: PNG, or JPEG or BMP by\n"
                "                            the name's suffix\n"
                "  Load Palette... (Ctrl+O)  recolours the picture from a palette file\n"
                "  Channel... (Ctrl+K)       opens the Channel window: an ideal EPR4 channel or a\n"
                "                            Lorentzian head equalised to EPR4, its density,\n"
                "                            noise and jitter, and the eye's figures\n"
                "  Display                   the phosphor's fading persistence or the density\n"
                "                            display, and the density's persistence\n"
                "  Restore Defaults          the designed channel, display and colours\n"
                "The window remembers these, its save folder and where the windows stood, in\n"
                "eyediagram/eyediagram.conf under the user's configuration folder\n"
                "($XDG_CONFIG_HOME, else ~/.config).\n"
                "\n"
                "Exit status: 0 when the window was closed; 1 when no display could be opened\n"
                "or start-up failed; 2 for an argument it does not know, or output that could\n"
                "not be written.\n",
                name.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A missing, null or empty argv[0] falls back to "eyediagram", so messages still carry a name.
    const std::string startedAs = argc > 0 && argv[0] && *argv[0] ? argv[0] : "eyediagram";
    const std::string name = ProgramNameOf(startedAs);
    // --help wins wherever it stands among the options; "--" ends them.
    if (AsksFor(argc, argv, "--help")) {
        // Called before anything is printed, on both the --help and the --version path.
        IgnoreBrokenPipe();
        // Help's 0 passes through FinishOutput, whose result becomes the exit status.
        return FinishOutput(name, Help(name));
    }
    if (AsksFor(argc, argv, "--version")) {
        IgnoreBrokenPipe();
        std::printf("%s %s\n", name.c_str(), EYEDIAGRAM_VERSION);
        return FinishOutput(name, 0);
    }
    bool optionsEnded = false;
    // Only a "--" seen before the options ended is let through; any other argument, including one
    // after "--" or a second "--", is refused with status 2 at the first one found.
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::string_view(argv[i]) == "--") {
            optionsEnded = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown argument \"%s\"; the window takes none but --help and --version\n",
                     name.c_str(), argv[i]);
        return 2;
    }
    // The program's full start name, not the shortened one, goes to RunProgram.
    return RunProgram(startedAs);
}
