#include "ErrorRate.h"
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
    const std::vector<TStatisticalFigure> figures = AllFigures(TEyeStatistics{}, TBitCount{}, TBitCount{}, "nothing");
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
    const std::string width = TextOf(AllFigures(statistics, TBitCount{}, TBitCount{}, "a closed eye"), "eye width at 1e-3");
    EXPECT_EQ(width, "closed");
}

// Each figure is named once: no key twice, none without a text or a tip, and the window's
// places (list rows, eye table cells) each taken by one figure. The snapshot's tests read
// the waveform's keys as the window's names in lower case.
TEST(FigureListTest, EveryFigureHasOneKeyOnePlaceATextAndATip)
{
    const TEyeStatistics nothing;
    const TFigureInputs inputs(nothing, TBitCount{}, TBitCount{}, "nothing");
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

// The detector's rate is given with the interval of its error events, and with none the
// bound is the one a sweep's table writes, 1 - 0.025^(1/N).
TEST(ViterbiFiguresTest, TheRateIsThatOfTheEventsAndNoneIsBoundAsInASweep)
{
    const std::vector<TStatisticalFigure> bursts = AllFigures(
        TEyeStatistics{}, TBitCount{4'000'000, 86, 40, 190}, TBitCount{3'999'000, 21, 12, 47}, "a stream");
    EXPECT_EQ(TextOf(bursts, "viterbi bit errors"), "86 of 4000000");
    EXPECT_EQ(TextOf(bursts, "viterbi error rate"), EventErrorRateText(86, 4'000'000, 190));
    EXPECT_NE(TextOf(bursts, "viterbi error rate"), ErrorRateText(86, 4'000'000));
    EXPECT_EQ(TextOf(bursts, "viterbi error events"), "40");
    EXPECT_EQ(TextOf(bursts, "viterbi bits per event"), "2.15");
    // The noise-predictive detector's, from its own count, made as the Viterbi detector's.
    EXPECT_EQ(TextOf(bursts, "np bit errors"), "21 of 3999000");
    EXPECT_EQ(TextOf(bursts, "np error rate"), EventErrorRateText(21, 3'999'000, 47));
    EXPECT_EQ(TextOf(bursts, "np error events"), "12");
    EXPECT_EQ(TextOf(bursts, "np bits per event"), "1.75");

    const std::vector<TStatisticalFigure> none = AllFigures(TEyeStatistics{}, TBitCount{1'000'000, 0, 0, 0}, TBitCount{}, "a stream");
    EXPECT_EQ(TextOf(none, "viterbi error rate"), "0 (95 % below 3.69e-06)");
    EXPECT_EQ(TextOf(none, "viterbi error events"), "0");
    EXPECT_EQ(TextOf(none, "viterbi bits per event"), "n/a");
}
