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
                "live. Run (Alt+R) starts it, Stop (Alt+S) ends it; right-click the picture for\n"
                "Save Picture (Ctrl+S) and Load Palette (Ctrl+O).\n"
                "\n"
                "Exit status: 0 when the window was closed; 1 when no display could be opened\n"
                "or start-up failed; 2 for an argument it does not know, or output that could\n"
                "not be written.\n",
                name.c_str());
    // Help only prints; FinishOutput decides the status from whether the text could be written.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Falls back to a fixed name when argv[0] is missing or empty, so every message has a program
    // name to print.
    const std::string startedAs = argc > 0 && argv[0] && *argv[0] ? argv[0] : "eyediagram";
    const std::string name = ProgramNameOf(startedAs);
    // Only a lone --help or --version is honoured; with a second argument beside it, argc is above
    // 2 and the first one is reported as unknown.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "--version")) {
        IgnoreBrokenPipe();
        if (std::string_view(argv[1]) == "--help")
            return FinishOutput(name, Help(name));
        std::printf("%s %s\n", name.c_str(), EYEDIAGRAM_VERSION);
        return FinishOutput(name, 0);
    }
    // Any argument at all is refused, since the window takes none.
    if (argc > 1) {
        std::fprintf(stderr, "%s: unknown argument \"%s\"; the window takes none but --help and --version\n",
                     name.c_str(), argv[1]);
        return 2;
    }
    // RunProgram gets the name as started, not the shortened one used in messages.
    return RunProgram(startedAs);
}
