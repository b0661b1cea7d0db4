#include "EyeReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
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
    const std::vector<TStatisticalFigure> figures = AllFigures(TEyeStatistics{}, TBitCount{}, "nothing");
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
    const std::string width = TextOf(AllFigures(statistics, TBitCount{}, "a closed eye"), "eye width at 1e-3");
    EXPECT_EQ(width, "closed");
}

// Each figure is named once: no key twice, none without a text or a tip, and the window's
// places (list rows, eye table cells) each taken by one figure. The snapshot's tests read
// the waveform's keys as the window's names in lower case.
TEST(FigureListTest, EveryFigureHasOneKeyOnePlaceATextAndATip)
{
    const TEyeStatistics nothing;
    const TFigureInputs inputs(nothing, TBitCount{}, "nothing");
    std::set<std::string> keys;
    std::set<std::pair<int, int>> rows, cells;
    for (const TFigure& figure : Figures()) {
        SCOPED_TRACE(figure.Key);
        EXPECT_TRUE(keys.insert(figure.Key).second) << "key twice";
        EXPECT_FALSE(figure.Text(inputs).empty());
        EXPECT_FALSE(figure.Tip(inputs).empty());
        if (figure.Place == TFigurePlace::List) {
            EXPECT_TRUE(rows.insert({figure.Row, 0}).second) << "row taken twice";
        }
        if (figure.Place == TFigurePlace::EyeTable) {
            EXPECT_TRUE(cells.insert({figure.Row, figure.Column}).second) << "cell taken twice";
        }
        EXPECT_EQ(figure.Name.empty(), figure.Place == TFigurePlace::ReportOnly);
        if (figure.OfWaveform) {
            std::string lower = figure.Name;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(lower, figure.Key);
        }
    }
    // The list's rows follow on from 0, the eye table is full.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.begin()->first, 0);
    EXPECT_EQ(rows.rbegin()->first, int(rows.size()) - 1);
    EXPECT_EQ(cells.size(), std::size_t(TEyeStatistics::Eyes) * 4);
}
