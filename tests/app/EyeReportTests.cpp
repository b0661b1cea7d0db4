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
