#include "Program.h"

#include "ConfigurationFolder.h"
#include "MainForm.h"
#include "RememberedSettings.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int RunProgram(const std::string& startedAs)
{
    const std::string name = ProgramNameOf(startedAs);
    TApplication application;
    application.ProgramName = name;
    // Started by a path, the hint repeats it; found on the PATH, the name alone does.
    application.OnDisplayFailure = [name, startedAs](const std::string& reason) {
        ExitForNoDisplay(name, reason, "run it on a desktop, or under a virtual display: xvfb-run -a " + startedAs);
    };
    int exitCode = 0;
    try {
        Application->Initialize();
        // Where Initialize has made sure the user's settings are safe to keep.
        KeepSettings(TRememberedSettings::ForUser());
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& error) {
        // Nothing of the window can be used: the message stays until it has been read.
        Application->ShowException(error);
        Application->WaitUntilMessagesRead();
        exitCode = 1;
    }
    Form1 = nullptr;
    KeepSettings(nullptr);
    return exitCode;
}

bool AsksFor(int argc, char** argv, std::string_view option)
{
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
        if (option == argv[i])
            return true;
    return false;
}

std::string ProgramNameOf(const std::string& startedAs)
{
    const std::size_t slash = startedAs.find_last_of('/');
    return slash == std::string::npos ? startedAs : startedAs.substr(slash + 1);
}

void ExitForNoDisplay(const std::string& name, const std::string& reason, const std::string& hint)
{
    std::fprintf(stderr, "%s: %s; %s\n", name.c_str(), reason.c_str(), hint.c_str());
    std::fflush(stderr);
    // The display's start-up is part way through: leave without running anything of it,
    // but the folder made for this run.
    RemovePrivateFolderNow();
    std::_Exit(1);
}

void IgnoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

int FinishOutput(const std::string& name, int code)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int why = errno;
    if (flushed && !std::ferror(stdout))
        return code;
    // A write that failed earlier, when the buffer filled, left no reason behind.
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name.c_str(),
                 why != 0 ? std::strerror(why) : "a write failed");
    return code != 0 ? code : 2;
}
