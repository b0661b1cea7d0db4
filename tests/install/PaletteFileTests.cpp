// The palettes in palettes/ are what tools/MakePalettes.cpp writes, and hold what the
// window expects of a palette it loads: its own fixed colours in place, black everywhere
// but the persistence ramp, and a ramp that brightens from the faded-out 96 to the newest
// trace at 127, since the fade walks it down one step a frame.

#include "PictureLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// The maker is started with this process's environment, taken from this variable and passed to
// posix_spawn.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every test walks these four files, and the maker must write each of these names into the
// directory it is given.
const std::array<std::string, 4> Names{"cyan.pal", "green.pal", "amber.pal", "thermal.pal"};

struct Rgb {
    int red, green, blue;
};

// If the file is missing or unreadable, the stream fails and both iterators compare equal at once,
// so the result is empty; the 1024-byte size checks then catch it.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each entry is four bytes: red, green, blue, then a byte the tests require to be zero. Index 5,
// for example, reads bytes 20, 21 and 22. Nothing is bounds-checked, so callers first check for
// 1024 bytes, which is 256 entries.
Rgb Entry(const std::vector<std::uint8_t>& palette, int index)
{
    return {palette[4 * index], palette[4 * index + 1], palette[4 * index + 2]};
}

// Rec. 601 luma, times 1000: how bright an entry looks, whatever its hue.
int Luma(Rgb c)
{
    // The weights sum to 1000, so white (255, 255, 255) gives 255000; the 150000 floor for the
    // ramp's top is about 59% of that.
    return 299 * c.red + 587 * c.green + 114 * c.blue;
}

std::vector<std::uint8_t> Shipped(const std::string& name)
{
    // SHIPPED_PALETTES comes from the build as the directory holding the checked-in palettes.
    return ReadAll(fs::path(SHIPPED_PALETTES) / name);
}

// Makes a uniquely named directory and removes it, with everything in it, when the object goes.
// Copying is deleted so that only one object ever removes the directory.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "eyediagram-palettes-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, hence the writable buffer. On failure path_
        // stays empty, which the test checks before running the maker.
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code error;
        if (!path_.empty())
            fs::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Returns the maker's exit status. It returns -1 if the maker could not be started, could not be
// waited for, or did not exit normally, for example when a signal killed it.
int RunMaker(const fs::path& dir)
{
    std::string program = PALETTE_MAKER;
    std::string out = dir.string();
    // posix_spawn takes non-const argv strings, so they live in locals that outlive the spawn.
    char* argv[] = {program.data(), out.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(PaletteFiles, ShippedPalettesAreWhatTheMakerWrites)
{
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(RunMaker(dir.path()), 0);
    for (const std::string& name : Names) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> made = ReadAll(dir.path() / name);
        // 256 entries of four bytes each.
        EXPECT_EQ(made.size(), 1024u);
        // The comparison is byte for byte, so any difference at all fails, even one in the zero
        // bytes.
        EXPECT_TRUE(made == Shipped(name))
            << "palettes/" << name << " differs from the maker's; run: cmake --build BUILD --target palettes";
    }
}

TEST(PaletteFiles, KeepTheWindowsFixedColoursAndBlackOutsideTheRamp)
{
    for (const std::string& name : Names) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> palette = Shipped(name);
        ASSERT_EQ(palette.size(), 1024u);
        for (int index = 0; index < 256; ++index) {
            SCOPED_TRACE("entry " + std::to_string(index));
            EXPECT_EQ(palette[4 * index + 3], 0);
            const Rgb c = Entry(palette, index);
            Rgb expected{0, 0, 0};
            // The marker expects half green, the border full green, and every other index outside
            // the ramp black. Ramp entries skip the colour check through continue, though their
            // fourth byte has already been checked.
            if (index == MarkerIndex)
                expected = {0, 128, 0};
            else if (index == BorderIndex)
                expected = {0, 255, 0};
            else if (index >= RampFirst && index <= RampLast)
                continue;
            EXPECT_EQ(c.red, expected.red);
            EXPECT_EQ(c.green, expected.green);
            EXPECT_EQ(c.blue, expected.blue);
        }
    }
}

TEST(PaletteFiles, RampRisesFromBlackToTheNewestTrace)
{
    for (const std::string& name : Names) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> palette = Shipped(name);
        ASSERT_EQ(palette.size(), 1024u);
        EXPECT_EQ(Luma(Entry(palette, RampFirst)), 0);
        // Luma must rise strictly, so no two neighbouring ramp entries may look equally bright,
        // even when their hues differ.
        for (int index = RampFirst + 1; index <= RampLast; ++index)
            EXPECT_GT(Luma(Entry(palette, index)), Luma(Entry(palette, index - 1))) << "entry " << index;
        // Bright enough at the top to read as a fresh trace.
        EXPECT_GE(Luma(Entry(palette, RampLast)), 150000);
    }
}

TEST(PaletteFiles, CyanIsTheWindowsOwnRamp)
{
    const std::vector<std::uint8_t> palette = Shipped("cyan.pal");
    ASSERT_EQ(palette.size(), 1024u);
    // Step i must be (0, 8i, 8i), so the top step 31 is (0, 248, 248), with a luma of 248 × 701 =
    // 173848, above the 150000 floor.
    for (int i = 0; i < 32; ++i) {
        const Rgb c = Entry(palette, RampFirst + i);
        EXPECT_EQ(c.red, 0) << "step " << i;
        EXPECT_EQ(c.green, 8 * i) << "step " << i;
        EXPECT_EQ(c.blue, 8 * i) << "step " << i;
    }
}

TEST(PaletteFiles, PhosphorsKeepTheirHue)
{
    const Rgb green = Entry(Shipped("green.pal"), RampLast);
    // The green channel must be more than twice each of the others. For amber, red leads green,
    // and green stays well clear of blue.
    EXPECT_GT(green.green, 2 * green.red);
    EXPECT_GT(green.green, 2 * green.blue);
    const Rgb amber = Entry(Shipped("amber.pal"), RampLast);
    EXPECT_GT(amber.red, amber.green);
    EXPECT_GT(amber.green, 2 * amber.blue + 64);
}

// Newest white-yellow, then yellow, orange and red, to dark blue just before the trace is
// gone: the order in which a digital phosphor scope grades its traces.
TEST(PaletteFiles, ThermalGradesFromWhiteYellowThroughRedToBlue)
{
    const std::vector<std::uint8_t> palette = Shipped("thermal.pal");
    ASSERT_EQ(palette.size(), 1024u);

    const Rgb newest = Entry(palette, RampLast);
    EXPECT_GE(newest.red, 240);
    EXPECT_GE(newest.green, 240);
    EXPECT_GE(newest.blue, 144);
    // The newest trace is near white but yellowish: blue is at least 144 and at least 24 below
    // green.
    EXPECT_LE(newest.blue, newest.green - 24);

    // The three entries just above black are the dark-blue end: blue beats both red and green.
    for (int index = RampFirst + 1; index <= RampFirst + 3; ++index) {
        const Rgb c = Entry(palette, index);
        EXPECT_GT(c.blue, c.red) << "entry " << index;
        EXPECT_GT(c.blue, c.green) << "entry " << index;
    }

    // Walks from the newest entry down and returns the highest index that matches, or -1 if none
    // does. Each colour below is therefore its newest occurrence.
    const auto first = [&palette](auto is) {
        for (int index = RampLast; index >= RampFirst; --index)
            if (is(Entry(palette, index)))
                return index;
        return -1;
    };
    const int yellow = first([](Rgb c) { return c.red >= 224 && c.green >= 176 && c.blue <= 64; });
    const int orange = first([](Rgb c) { return c.red >= 224 && c.green >= 80 && c.green <= 160 && c.blue <= 48; });
    const int red = first([](Rgb c) { return c.red >= 160 && c.green <= 64 && c.blue <= 64; });
    ASSERT_NE(yellow, -1);
    ASSERT_NE(orange, -1);
    ASSERT_NE(red, -1);
    // Going down from the top: yellow, then orange, then red, and red still sits above the blue
    // entries at the bottom.
    EXPECT_LT(yellow, RampLast);
    EXPECT_LT(orange, yellow);
    EXPECT_LT(red, orange);
    EXPECT_GT(red, RampFirst + 3);
}
