#include "Program.h"

#include "MainForm.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int RunProgram()
{
    TApplication application;
    application.ProgramName = "eyediagram";
    application.OnDisplayFailure = [](const std::string& reason) {
        ExitForNoDisplay("eyediagram", reason, "run it on a desktop, or under a virtual display: xvfb-run -a build/eyediagram");
    };
    int exitCode = 0;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& error) {
        // Nothing of the window can be used: the message stays until it has been read.
        Application->ShowException(error);
        Application->WaitUntilMessagesRead();
        exitCode = 1;
    }
    Form1 = nullptr;
    return exitCode;
}

void ExitForNoDisplay(const std::string& name, const std::string& reason, const std::string& hint)
{
    std::fprintf(stderr, "%s: %s; %s\n", name.c_str(), reason.c_str(), hint.c_str());
    std::fflush(stderr);
    // The display's start-up is part way through: leave without running anything of it.
    std::_Exit(1);
}
