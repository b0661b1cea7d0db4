#include "Program.h"

#include "Forms.h"
#include "MainForm.h"

#include <exception>

int RunProgram()
{
    TApplication application;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& error) {
        Application->ShowException(error);
    }
    Form1 = nullptr;
    return 0;
}
