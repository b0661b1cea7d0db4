#include "ErrorRate.h"
#include "EyeReport.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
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

namespace {

// count instants of each level, every phase sampled at the level moved by offset(level).
template <typename Offset>
TEyeStatistics Levels(int count, Offset offset)
{
    TEyeStatistics statistics;
    std::array<float, Phases> around{};
    for (int i = 0; i < count; ++i)
        for (int level = -2; level <= 2; ++level) {
            around.fill(static_cast<float>(level + offset(level, i)));
            statistics.Add(level, around.data());
        }
    return statistics;
}

} // namespace

// A channel without noise spreads its levels only by the samples' rounding, a float step
// or so: that is no Q of millions but an infinite one. A real spread keeps its number.
TEST(StatisticalFiguresTest, TheQOfAnEyeWithoutSpreadIsInfinite)
{
    // Every other sample of each level a float step off it.
    const TEyeStatistics rounded = Levels(200, [](int level, int i) {
        return i % 2 == 0 ? 0.0 : std::nextafter(float(level), 3.0f) - float(level);
    });
    ASSERT_GT(rounded.Eye(0)->Q, 1e6) << "the rounding the figure must not show";
    const std::vector<TStatisticalFigure> figures = AllFigures(rounded, TBitCount{}, TBitCount{}, "a noise-free eye");
    for (const char* eye : {"+1.5", "+0.5", "-0.5", "-1.5"})
        EXPECT_EQ(TextOf(figures, std::string("eye ") + eye + " q"), "infinite") << eye;
    EXPECT_EQ(TextOf(figures, "rms deviation"), "0.0000");

    const TEyeStatistics noisy = Levels(200, [](int, int i) { return i % 2 == 0 ? -0.1 : 0.1; });
    EXPECT_EQ(TextOf(AllFigures(noisy, TBitCount{}, TBitCount{}, "a noisy eye"), "eye +0.5 q"), "5.00");
}

// The eye width at 1e-3 needs each phase it counts inside the walls told from 1e-3: one
// without errors only from 3688 instants on, where its exact 95 % bound first falls below.
TEST(StatisticalFiguresTest, AWidthTheInstantsCannotResolveSaysHowManyItNeeds)
{
    const std::int64_t needed = InstantsToBound(1e-3);
    EXPECT_EQ(needed, 3688);
    EXPECT_LT(ErrorRateInterval(0, std::uint64_t(needed)).Upper, 1e-3);
    EXPECT_GE(ErrorRateInterval(0, std::uint64_t(needed - 1)).Upper, 1e-3);
    for (const double rate : {1e-2, 1e-6})
        EXPECT_LT(ErrorRateInterval(0, std::uint64_t(InstantsToBound(rate))).Upper, rate);

    // Wrong half a bit period either side for every instant, right elsewhere.
    const auto walls = [](int instants) {
        TEyeStatistics statistics;
        std::array<float, Phases> around{};
        around.front() = around.back() = 2.0f;
        for (int i = 0; i < instants; ++i)
            statistics.Add(0, around.data());
        return statistics;
    };
    const auto width = [](const TEyeStatistics& statistics) {
        return TextOf(AllFigures(statistics, TBitCount{}, TBitCount{}, "walls"), "eye width at 1e-3");
    };
    // The Run's 701 instants, and one short of the bound.
    EXPECT_EQ(width(walls(701)), "not resolvable: needs at least 3688 instants");
    EXPECT_EQ(width(walls(int(needed) - 1)), "not resolvable: needs at least 3688 instants");
    // From there the walls' own width, as the sweep's table has it.
    const TEyeStatistics enough = walls(int(needed));
    ASSERT_TRUE(enough.EyeWidthAt(1e-3));
    EXPECT_EQ(width(enough), FixedText(*enough.EyeWidthAt(1e-3), 2) + " UI");
    // A phase with errors below the rate is measured, whatever the count.
    TEyeStatistics measured = walls(2000);
    std::array<float, Phases> around{};
    around.fill(0.0f);
    around[PhaseReach] = 2.0f;
    measured.Add(0, around.data());
    for (int phase = 1; phase < Phases - 1; ++phase) {
        around.fill(0.0f);
        around[std::size_t(phase)] = 2.0f;
        measured.Add(0, around.data());
    }
    EXPECT_NE(width(measured).find(" UI"), std::string::npos) << width(measured);
}

// The report begins with what it was made with: the channel, its density, the SNR and what
// it is the ratio of, the jitter, the source, the stream's seed and the bits.
TEST(ReportSettingsTest, TheReportNamesItsSettingsFirst)
{
    using TLines = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ReportSettings(TSignalSettings{}, 7, 701),
              (TLines{{"channel", "ideal"}, {"density", "n/a"}, {"snr", "off"}, {"jitter", "off"},
                      {"source", "run"}, {"seed", "n/a (the start-up seeds)"}, {"bits", "800"}}));
    TSignalSettings stream;
    stream.Channel.Kind = TChannelKind::Lorentzian;
    stream.Channel.Density = 3.0;
    stream.Channel.SnrDb = 25.5;
    stream.Channel.JitterPercent = 5;
    stream.Source = TSourceKind::Stream;
    EXPECT_EQ(ReportSettings(stream, 42, 3000),
              (TLines{{"channel", "lorentzian"}, {"density", "3.0"},
                      {"snr", std::string("25.5 dB (") + ChannelKindRow(TChannelKind::Lorentzian).SnrReference + ")"},
                      {"jitter", "5 %"}, {"source", "stream"}, {"seed", "42"}, {"bits", "3000"}}));
}
