// The per-frame costs of the running eye diagram, headless.

#include "ChannelModel.h"
#include "Forms.h"
#include "MainForm.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The program's start-up, once for all benchmarks: generator, form, picture, response.
TForm1* MainWindow()
{
    static std::unique_ptr<TApplication> application;
    if (!application) {
        RandomGen.Seed(1);
        application = std::make_unique<TApplication>();
        Application->Initialize();
        Application->CreateForm(Form1);
        Form1->Show();
        SynthWave();
    }
    return Form1;
}

void BM_SynthWave(benchmark::State& state)
{
    MainWindow();
    for (auto _ : state) {
        SynthWave();
        benchmark::DoNotOptimize(Wave);
    }
}
BENCHMARK(BM_SynthWave);

// The copy of bitmap 0 onto the picture control, palette conversion included.
void BM_ShowFrame(benchmark::State& state)
{
    TXImage3* picture = MainWindow()->xmg;
    for (auto _ : state)
        picture->Canvas()->Draw(0, 0, picture->Bmp[0]);
    state.SetItemsProcessed(state.iterations() * 500 * 400);
}
BENCHMARK(BM_ShowFrame);

// What the conversion is measured against: one 256-entry lookup per pixel, nothing else.
void BM_PlainLookup(benchmark::State& state)
{
    std::vector<std::uint8_t> source(504 * 400, 0);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint32_t> target(500 * 400);
    std::array<std::uint32_t, 256> colours;
    for (std::uint32_t i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | i * 0x010101u;
    for (auto _ : state) {
        for (int row = 0; row < 400; ++row) {
            const std::uint8_t* from = source.data() + (399 - row) * 504;
            std::uint32_t* to = target.data() + row * 500;
            for (int x = 0; x < 500; ++x)
                to[x] = colours[from[x]];
        }
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 500 * 400);
}
BENCHMARK(BM_PlainLookup);

// One whole frame: traces, border, markers, show and fade, without message processing.
void BM_DrawEyeFrame(benchmark::State& state)
{
    MainWindow();
    for (auto _ : state)
        DrawEyeFrame();
}
BENCHMARK(BM_DrawEyeFrame);

// The real run loop, message processing and repaints included, in frames per second.
void BM_RunLoop(benchmark::State& state)
{
    constexpr int FramesPerRun = 50;
    TForm1* form = MainWindow();
    int frames = 0;
    form->xmg->Canvas()->OnChange = [&](TObject*) {
        if (++frames % FramesPerRun == 0)
            Application->QueueCall([form] { form->Button2->Click(); });
    };
    for (auto _ : state)
        form->Button1->Click();
    form->xmg->Canvas()->OnChange = nullptr;
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunLoop)->Unit(benchmark::kMillisecond);

} // namespace
