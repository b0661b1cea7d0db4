// eyediagram-palettes DIR: writes the palettes the program ships (cyan.pal, green.pal,
// amber.pal, thermal.pal) into DIR. Each is the 1,024 bytes the picture's "Load Palette..."
// reads: 256 entries of red, green, blue and a zero byte. Only the persistence ramp
// (96 to 127, 96 the oldest and black, 127 the newest trace) differs between them; the
// background, the sampling markers and the border keep the colours the window gives them,
// so a loaded palette recolours the traces and nothing else.

#include "PictureLayout.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Rgb {
    double red, green, blue;
};

std::uint8_t Byte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// A single phosphor colour dimmed linearly, as a phosphor's glow fades.
TPaletteBytes Phosphor(Rgb peak)
{
    TPaletteBytes palette = FixedColours();
    for (int i = 0; i < RampSteps; ++i) {
        const double t = static_cast<double>(i) / (RampSteps - 1);
        SetPaletteEntry(palette, RampFirst + i, Byte(peak.red * t), Byte(peak.green * t), Byte(peak.blue * t));
    }
    return palette;
}

// Colour grading by age, hot to cold: white-yellow for the newest trace, then yellow,
// orange and red, down to dark blue just before the trace is gone. The stops rise in
// brightness, and brightness is linear in red, green and blue, so it rises between them too.
TPaletteBytes Thermal()
{
    struct Stop {
        double at;
        Rgb colour;
    };
    constexpr std::array<Stop, 7> stops{{
        {0.00, {0, 0, 72}},      // dark blue
        {0.18, {72, 0, 136}},    // violet
        {0.36, {200, 0, 48}},    // red
        {0.56, {255, 112, 0}},   // orange
        {0.76, {255, 200, 0}},   // yellow
        {0.90, {255, 240, 96}},  // light yellow
        {1.00, {255, 255, 208}}, // white-yellow
    }};
    TPaletteBytes palette = FixedColours();
    // 96 stays black: a trace that has faded out must leave no colour behind.
    for (int i = 1; i < RampSteps; ++i) {
        const double t = static_cast<double>(i - 1) / (RampSteps - 2);
        std::size_t k = 1;
        while (k + 1 < stops.size() && stops[k].at < t)
            ++k;
        const Stop& low = stops[k - 1];
        const Stop& high = stops[k];
        const double f = (t - low.at) / (high.at - low.at);
        const auto mix = [f](double a, double b) { return a + (b - a) * f; };
        SetPaletteEntry(palette, RampFirst + i, Byte(mix(low.colour.red, high.colour.red)),
                        Byte(mix(low.colour.green, high.colour.green)), Byte(mix(low.colour.blue, high.colour.blue)));
    }
    return palette;
}

bool Write(const std::filesystem::path& path, const TPaletteBytes& palette)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(palette.data()), static_cast<std::streamsize>(palette.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "eyediagram-palettes: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: eyediagram-palettes DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // The window's own palette, kept byte for byte so that loading it undoes any other one.
    bool ok = Write(dir / "cyan.pal", DesignedPalette());
    ok = Write(dir / "green.pal", Phosphor({64, 255, 72})) && ok;
    ok = Write(dir / "amber.pal", Phosphor({255, 176, 0})) && ok;
    ok = Write(dir / "thermal.pal", Thermal()) && ok;
    return ok ? 0 : 1;
}
