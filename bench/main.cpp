// Benchmarks that touch the window need a Qt application object; they run headless. The
// first of them to run makes it (Application->Initialize), so that those registered
// before it run in a program that has none, as the raster library's users do.
#include "Forms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Owns the Qt application once it is made, and the main window the benchmarks make on
    // first use, which goes before the Qt application does.
    TApplication application;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
