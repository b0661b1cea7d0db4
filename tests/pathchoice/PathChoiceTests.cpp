// Choosing paths: a family runs the fastest path this processor has unless another is
// chosen, refuses one it lacks, and the one switch, the function or the environment
// variable, puts every family, the fade, the palette conversion and the stream's loops,
// on its plain path and off it again.

#include "FadePaths.h"
#include "PaletteConversion.h"
#include "PathChoice.h"
#include "StatisticsPaths.h"
#include "StreamPaths.h"
#include "ViterbiPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

enum class Step { Plain, Wide, Widest };

int AddOne(int x)
{
    return x + 1;
}
int AddTwo(int x)
{
    return x + 2;
}
int AddThree(int x)
{
    return x + 3;
}

using StepFunction = int (*)(int);

// Ids in order; the wider paths need what some processors have and others lack.
constexpr Path<Step, StepFunction> kSteps[] = {
    {Step::Plain, "Plain", &AddOne, ProcessorFeatures::None},
    {Step::Wide, "Wide", &AddTwo, ProcessorFeatures::Avx},
    {Step::Widest, "Widest", &AddThree, ProcessorFeatures::Avx512f | ProcessorFeatures::Avx512vbmi},
};

constexpr Path<Step, StepFunction> kStepsOutOfOrder[] = {
    {Step::Plain, "Plain", &AddOne, ProcessorFeatures::None},
    {Step::Widest, "Widest", &AddThree, ProcessorFeatures::None},
};

std::map<std::string, std::string> ActivePathsByFamily()
{
    std::map<std::string, std::string> paths;
    for (const ActivePath& active : ActivePaths())
        paths[active.family] = active.path;
    return paths;
}

TEST(PathChoice, RunsTheFastestPathThisProcessorHasAndRefusesTheOthers)
{
    PathChoice<Step, StepFunction> steps("Steps", kSteps);
    std::vector<Step> expected;
    for (const auto& step : kSteps)
        if (ProcessorHas(step.needs))
            expected.push_back(step.id);
    ASSERT_EQ(steps.Supported(), expected);
    EXPECT_EQ(steps.Active(), expected.back());
    EXPECT_EQ(steps.Current().function(10), 10 + 1 + static_cast<int>(expected.back()));

    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        EXPECT_STREQ(steps.Name(step.id), step.name);
        if (ProcessorHas(step.needs)) {
            EXPECT_EQ(steps.Of(step.id), step.function);
            ASSERT_TRUE(steps.Use(step.id));
            EXPECT_EQ(steps.Active(), step.id);
        } else {
            EXPECT_EQ(steps.Find(step.id), nullptr);
            EXPECT_THROW(steps.Of(step.id), std::invalid_argument);
            const Step before = steps.Active();
            EXPECT_FALSE(steps.Use(step.id));
            EXPECT_EQ(steps.Active(), before);
        }
    }
    const auto none = static_cast<Step>(7);
    EXPECT_STREQ(steps.Name(none), "Unknown");
    EXPECT_FALSE(steps.Use(none));
    EXPECT_THROW(steps.Of(none), std::invalid_argument);
}

TEST(PathChoice, ProcessorFeaturesBeyondTheBaselineAreNeverThereOffX86)
{
    EXPECT_TRUE(ProcessorHas(ProcessorFeatures::None));
#ifndef PATH_CHOICE_X86
    EXPECT_FALSE(ProcessorHas(ProcessorFeatures::Avx));
#endif
    // A set is there only when each of its members is.
    const ProcessorFeatures both = ProcessorFeatures::Avx2 | ProcessorFeatures::Avx512vbmi;
    EXPECT_EQ(ProcessorHas(both),
              ProcessorHas(ProcessorFeatures::Avx2) && ProcessorHas(ProcessorFeatures::Avx512vbmi));
}

TEST(PathChoice, ATableOutOfOrderIsRefusedAndLeavesNoFamilyBehind)
{
    const auto before = ActivePathsByFamily();
    EXPECT_THROW((PathChoice<Step, StepFunction>("Disordered", kStepsOutOfOrder)), std::logic_error);
    EXPECT_EQ(ActivePathsByFamily(), before);
}

// A choice made while plain paths are forced waits until they no longer are; a family
// leaves the report when it goes.
TEST(PathChoice, TheSwitchWinsOverAChoiceUntilItIsOff)
{
    {
        PathChoice<Step, StepFunction> steps("Steps", kSteps);
        const Step fastest = steps.Supported().back();
        ForcePlainPaths(true);
        EXPECT_TRUE(PlainPathsForced());
        EXPECT_EQ(steps.Active(), Step::Plain);
        EXPECT_EQ(ActivePathsByFamily()["Steps"], "Plain");
        ASSERT_TRUE(steps.Use(Step::Plain));
        ASSERT_TRUE(steps.Use(fastest));
        EXPECT_EQ(steps.Active(), Step::Plain);
        ForcePlainPaths(false);
        EXPECT_FALSE(PlainPathsForced());
        EXPECT_EQ(steps.Active(), fastest);
        EXPECT_EQ(ActivePathsByFamily()["Steps"], steps.Name(fastest));
    }
    EXPECT_EQ(ActivePathsByFamily().count("Steps"), 0U);
}

// The product's families, each with the name of the path it would run unforced.
std::map<std::string, std::string> FastestOfEveryFamily()
{
    return {{"Fade", FadePaths().Name(FadePaths().Supported().back())},
            {"PaletteConversion", ConversionPaths().Name(ConversionPaths().Supported().back())},
            {"Stream", StreamPaths().Name(StreamPaths().Supported().back())},
            {"Statistics", StatisticsPaths().Name(StatisticsPaths().Supported().back())},
            {"Viterbi", ViterbiPaths().Name(ViterbiPaths().Supported().back())}};
}

std::map<std::string, std::string> EveryFamilyPlain()
{
    return {{"Fade", "Plain"}, {"PaletteConversion", "Plain"}, {"Stream", "Plain"}, {"Statistics", "Plain"},
            {"Viterbi", "Plain"}};
}

TEST(PlainPaths, TheSwitchPutsEveryFamilyOnItsPlainPathAndBack)
{
    const auto fastest = FastestOfEveryFamily();
    ASSERT_EQ(ActivePathsByFamily(), fastest);

    ForcePlainPaths(true);
    EXPECT_EQ(ActivePathsByFamily(), EveryFamilyPlain());
    EXPECT_EQ(FadePaths().Active(), FadePath::Plain);
    EXPECT_EQ(ConversionPaths().Active(), ConversionPath::Plain);
    EXPECT_EQ(StreamPaths().Active(), TStreamPath::Plain);
    EXPECT_EQ(StatisticsPaths().Active(), TStatisticsPath::Plain);
    EXPECT_EQ(ViterbiPaths().Active(), TViterbiPath::Plain);
    ForcePlainPaths(false);
    EXPECT_EQ(ActivePathsByFamily(), fastest);
}

constexpr const char* kChildMark = "PATHCHOICE_TESTS_CHILD";

// The variable is read once, so each value is tried in a program of its own: this test
// run again with the value set, reporting what every family runs. Set to anything but
// empty or 0 it forces plain paths from the start.
TEST(PlainPaths, TheEnvironmentVariablePutsEveryFamilyOnItsPlainPath)
{
    if (std::getenv(kChildMark) != nullptr) {
        std::printf("forced %d\n", PlainPathsForced() ? 1 : 0);
        FastestOfEveryFamily();
        for (const ActivePath& active : ActivePaths())
            std::printf("path %s %s\n", active.family, active.path);
        return;
    }
    const struct {
        const char* value;
        bool forces;
    } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("EYEDIAGRAM_PLAIN_PATHS='") + c.value + "'");
        const std::string command = std::string(kChildMark) + "=1 EYEDIAGRAM_PLAIN_PATHS='" + c.value +
                                    "' '" + self +
                                    "' --gtest_filter=PlainPaths.TheEnvironmentVariable*";
        FILE* child = popen(command.c_str(), "r");
        ASSERT_NE(child, nullptr);
        std::map<std::string, std::string> paths;
        int forced = -1;
        char line[256];
        while (std::fgets(line, sizeof line, child) != nullptr) {
            char family[64], path[64];
            int flag = 0;
            if (std::sscanf(line, "path %63s %63s", family, path) == 2)
                paths[family] = path;
            else if (std::sscanf(line, "forced %d", &flag) == 1)
                forced = flag;
        }
        ASSERT_EQ(pclose(child), 0);
        EXPECT_EQ(forced, c.forces ? 1 : 0);
        EXPECT_EQ(paths, c.forces ? EveryFamilyPlain() : FastestOfEveryFamily());
    }
}

} // namespace
