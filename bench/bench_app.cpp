// The per-frame costs of the running eye diagram, headless.

#include "CurrentChannel.h"
#include "Forms.h"
#include "MainForm.h"
#include "PaletteConversion.h"
#include "PictureLayout.h"
#include "VectorState.h"

#include <QCoreApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TForm1* MainWindow();

// SynthWave of a noisy channel, the ideal one at 20 dB, as Run's handler calls it: from
// the message processing, after Qt has painted the window. Qt's fills leave the upper
// halves of the vector registers in use (VectorState.h), and until an instruction of a
// wider set overwrites them (the first libm call built for FMA does), every baseline
// instruction pays for it: the superposition of the transitions is of that kind. WithApplication
// repaints the window before each call (outside the timing), so that each starts as
// Run's does; WithoutApplication runs the same in a program that has made no
// application, and is registered first, so that it runs before anything makes one.
// The two should take the same time. upper_halves_in_use says how the first call
// found them (1 in use, 0 not, -1 the processor cannot tell).
void BM_SynthWaveNoise(benchmark::State& state, bool withApplication)
{
    QWidget* window = nullptr;
    if (withApplication) {
        window = MainWindow()->Widget();
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    } else if (QCoreApplication::instance()) {
        state.SkipWithError("runs only before the application is made: run it first or alone");
        return;
    }
    const TChannel noisy({TChannelKind::IdealEpr4, 2.5, 20.0, 0});
    std::optional<std::optional<bool>> firstFound;
    for (auto _ : state) {
        state.PauseTiming();
        if (window)
            window->repaint();
        state.ResumeTiming();
        CallHandler([&] {
            if (!firstFound)
                firstFound = UpperVectorStateInUse();
            SynthWave(noisy);
        });
        benchmark::DoNotOptimize(Wave);
    }
    state.counters["upper_halves_in_use"] = firstFound && *firstFound ? **firstFound : -1;
    
}
BENCHMARK_CAPTURE(BM_SynthWaveNoise, WithoutApplication, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SynthWaveNoise, WithApplication, true)->Unit(benchmark::kMicrosecond);

// The program's start-up, once for all benchmarks, in the application object main owns:
// generator, form, picture, response.
TForm1* MainWindow()
{
    if (!Form1) {
        RandomGen.Seed(1);
        Application->Initialize();
        Application->CreateForm(Form1);
        Form1->Show();
        SynthWave(TChannel());
    }
    return Form1;
}

void BM_SynthWave(benchmark::State& state)
{
    MainWindow();
    for (auto _ : state) {
        SynthWave(TChannel());
        benchmark::DoNotOptimize(Wave);
    }
}
BENCHMARK(BM_SynthWave);

// The dearest settings: the Lorentzian channel, whose delayed responses each take 400
// head values and 21 x 200 products, with noise and the widest jitter. The default
// channel and a default waveform are put back for the benchmarks that follow.
void BM_SynthWaveSlowest(benchmark::State& state)
{
    MainWindow();
    const TChannel slowest({TChannelKind::Lorentzian, MaxDensity, MinSnrDb, MaxJitterPercent});
    for (auto _ : state) {
        SynthWave(slowest);
        benchmark::DoNotOptimize(Wave);
    }
    SynthWave(TChannel());
}
BENCHMARK(BM_SynthWaveSlowest)->Unit(benchmark::kMicrosecond);

// One frame on its way to the screen: bitmap 0 handed to the picture control, then the
// message processing after it. The picture is converted and painted once a refresh, and
// messages are looked for every TApplication::MessageCheckInterval, so most frames pay
// for neither.
void BM_ShowFrame(benchmark::State& state)
{
    TXImage3* picture = MainWindow()->xmg;
    for (auto _ : state) {
        picture->Canvas()->Draw(0, 0, picture->Bmp[0]);
        Application->ProcessMessages();
    }
    state.SetItemsProcessed(state.iterations() * PictureWidth * PictureHeight);
}
BENCHMARK(BM_ShowFrame);

// The message processing after a frame when nothing waits.
void BM_ProcessMessagesIdle(benchmark::State& state)
{
    MainWindow();
    for (auto _ : state)
        Application->ProcessMessages();
}
BENCHMARK(BM_ProcessMessagesIdle);

// The conversion of one frame's indices, rows bottom-up a bitmap width apart, to
// 32-bit pixels by one path; registered once per path this processor runs.
void BM_PaletteConversion(benchmark::State& state, ConversionPath path)
{
    constexpr int Width = PictureWidth;
    constexpr int Height = PictureHeight;
    constexpr int Stride = PictureBitmapWidth;
    std::vector<std::uint8_t> source(std::size_t{Stride} * Height);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint32_t> target(std::size_t{Width} * Height);
    ColourTable colours;
    for (int i = 0; i < 256; ++i)
        colours.Set(i, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(~i));
    for (auto _ : state) {
        for (int row = 0; row < Height; ++row)
            ConversionPaths().Of(path)(colours, source.data() + std::size_t{Stride} * (Height - 1 - row),
                       target.data() + std::size_t{Width} * row, Width);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

[[maybe_unused]] const bool conversionBenchmarksRegistered = [] {
    for (const ConversionPath path : ConversionPaths().Supported())
        benchmark::RegisterBenchmark((std::string("BM_PaletteConversion/") + ConversionPaths().Name(path)).c_str(),
                                     BM_PaletteConversion, path);
    return true;
}();

// One whole frame: traces, border, markers, show and fade, without message processing.
void BM_DrawEyeFrame(benchmark::State& state)
{
    MainWindow();
    for (auto _ : state)
        DrawEyeFrame();
}
BENCHMARK(BM_DrawEyeFrame);

// The real run loop in a display, message processing and repaints included, in frames
// and traces per second.
void RunLoopIn(benchmark::State& state, TDisplay display)
{
    // Long enough for a Run's own work (a new waveform, the scale, the density's last
    // render) to weigh little beside its frames.
    const int FramesPerRun = static_cast<int>(state.range(0));
    TForm1* form = MainWindow();
    form->SetDisplay(display);
    int frames = 0;
    form->OnFrameDrawn = [&](TObject*) {
        if (++frames % FramesPerRun == 0)
            Application->QueueCall([form] { form->Button2->Click(); });
    };
    for (auto _ : state)
        form->Button1->Click();
    form->OnFrameDrawn = nullptr;
    form->SetDisplay(TDisplay::Phosphor);
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["traces/s"] = benchmark::Counter(15.0 * frames, benchmark::Counter::kIsRate);
    // Per frame, to set beside BM_Memcpy800k.
    state.counters["frame_us"] =
        benchmark::Counter(frames * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same on a stream of the dearest channel: the Lorentzian at PW50/T 3.5 with 10 dB of
// noise and 20 % jitter, every trace fresh, its statistics gathered as it is drawn.
void StreamLoopIn(benchmark::State& state, TDisplay display)
{
    TForm1* form = MainWindow();
    TChannelSettings stream{TChannelKind::Lorentzian, MaxDensity, MinSnrDb, MaxJitterPercent};
    form->ApplyChannelSettings({stream, TSourceKind::Stream});
    RunLoopIn(state, display);
    form->ApplyChannelSettings({});
}

void BM_RunLoop(benchmark::State& state)
{
    RunLoopIn(state, TDisplay::Phosphor);
}
BENCHMARK(BM_RunLoop)->Arg(50)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same in the density display: its frames only note their traces, which are counted
// and rendered once per refresh of the screen. Runs of 2000 frames, so that a Run's own
// work (a new waveform, the render at its end) weighs as little as in a long run.
void BM_DensityLoop(benchmark::State& state)
{
    RunLoopIn(state, TDisplay::Density);
}
BENCHMARK(BM_DensityLoop)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_StreamRunLoop(benchmark::State& state)
{
    StreamLoopIn(state, TDisplay::Phosphor);
}
BENCHMARK(BM_StreamRunLoop)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_StreamDensity(benchmark::State& state)
{
    StreamLoopIn(state, TDisplay::Density);
}
BENCHMARK(BM_StreamDensity)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
