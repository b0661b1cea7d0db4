#include "ErrorRate.h"
#include "EyeReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

std::string TextOf(const std::vector<TStatisticalFigure>& figures, const std::string& name)
{
    const auto found = std::find_if(figures.begin(), figures.end(), [&](const auto& f) { return f.Name == name; });
    return found == figures.end() ? "(missing)" : found->Text;
}

} // namespace

// Before any instant is measured there is nothing to read: the eye width is not "not
// reached" (which says the error rate stayed above 1e-3 at every phase) but unknown, like
// the eyes themselves.
TEST(StatisticalFiguresTest, NothingMeasuredReadsAsUnknownNotAsAMeasurement)
{
    const std::vector<TStatisticalFigure> figures = StatisticalFigures(TEyeStatistics{}, "nothing");
    EXPECT_EQ(TextOf(figures, "bit instants"), "0");
    EXPECT_EQ(TextOf(figures, "eye width at 1e-3"), "n/a");
    EXPECT_EQ(TextOf(figures, "eye +1.5 q"), "n/a");
}

// Every instant sampled at a level far off its own, at every phase: the slicer errs
// throughout, which is a measurement of a closed eye, not an unknown.
TEST(StatisticalFiguresTest, AnEyeWrongAtEveryPhaseReadsAsClosed)
{
    TEyeStatistics statistics;
    std::array<float, Phases> wrong{};
    wrong.fill(-2.0f);
    for (int i = 0; i < 5000; ++i)
        statistics.Add(2, wrong.data());
    const std::string width = TextOf(StatisticalFigures(statistics, "a closed eye"), "eye width at 1e-3");
    EXPECT_EQ(width, "closed");
}

// The detector's rate is given with the interval of its error events, and with none the
// bound is the one a sweep's table writes, 1 - 0.025^(1/N).
TEST(ViterbiFiguresTest, TheRateIsThatOfTheEventsAndNoneIsBoundAsInASweep)
{
    const std::vector<TStatisticalFigure> bursts = ViterbiFigures({4'000'000, 86, 40, 190}, "a stream");
    EXPECT_EQ(TextOf(bursts, "viterbi bit errors"), "86 of 4000000");
    EXPECT_EQ(TextOf(bursts, "viterbi error rate"), EventErrorRateText(86, 4'000'000, 190));
    EXPECT_NE(TextOf(bursts, "viterbi error rate"), ErrorRateText(86, 4'000'000));
    EXPECT_EQ(TextOf(bursts, "viterbi error events"), "40");
    EXPECT_EQ(TextOf(bursts, "viterbi bits per event"), "2.15");

    const std::vector<TStatisticalFigure> none = ViterbiFigures({1'000'000, 0, 0, 0}, "a stream");
    EXPECT_EQ(TextOf(none, "viterbi error rate"), "0 (95 % below 3.69e-06)");
    EXPECT_EQ(TextOf(none, "viterbi error events"), "0");
    EXPECT_EQ(TextOf(none, "viterbi bits per event"), "n/a");
}
