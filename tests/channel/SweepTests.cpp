#include "ErrorRate.h"
#include "Sweep.h"
#include "SweepRun.h"
#include "TailFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <algorithm>
#include <stdexcept>

namespace {

// The complete points of the whole sweep.
std::vector<TSweepPoint> Measured(const TSweepRange& range, const TSweepLimits& limits, std::uint64_t seed, int jobs)
{
    TSweepRun run({}, range, limits, seed, jobs);
    run.Wait();
    EXPECT_EQ(run.PointsDone(), run.PointCount());
    return run.CompletePoints();
}

TEST(SweepTest, RangesAreReadAndSettingsTheChannelTakes)
{
    std::string why;
    const std::optional<TSweepRange> snr = ParseSweep("snr=10:30:1", why);
    ASSERT_TRUE(snr) << why;
    EXPECT_EQ(SweepValues(*snr).size(), 21u);
    const std::optional<TSweepRange> density = ParseSweep("density=1.0:3.5:0.1", why);
    ASSERT_TRUE(density) << why;
    const std::vector<double> densities = SweepValues(*density);
    ASSERT_EQ(densities.size(), 26u);
    EXPECT_EQ(densities[3], 1.3) << "on the grid, not 1.2999...";
    EXPECT_EQ(densities.back(), 3.5);
    const std::optional<TSweepRange> jitter = ParseSweep("jitter=0:20:1", why);
    ASSERT_TRUE(jitter) << why;
    EXPECT_EQ(SettingsAt({}, TSweepAxis::Jitter, 0).JitterPercent, 0) << "0 is no jitter";
    EXPECT_EQ(SettingsAt({}, TSweepAxis::Density, 2.5).Kind, TChannelKind::Lorentzian);

    for (const char* wrong : {"snr=5:30:1", "snr=10:30:0", "snr=30:10:1", "snr=10:30", "noise=10:30:1",
                              "density=1.05:2:0.1", "jitter=0.5:2:0.5", "snr=10:x:1"}) {
        why.clear();
        EXPECT_FALSE(ParseSweep(wrong, why)) << wrong;
        EXPECT_FALSE(why.empty()) << wrong;
    }
}

// The settings go in tenths: a range off that grid is refused, saying so, rather than
// measured at points the channel never shows.
TEST(SweepTest, ARangeOffTheSettingsTenthsIsRefusedSayingSo)
{
    for (const char* wrong : {"snr=10:10.05:0.01", "snr=10.05:20:1", "snr=10:20:0.25", "jitter=0:20:1e-9",
                              "density=1:3.5:0.05"}) {
        std::string why;
        EXPECT_FALSE(ParseSweep(wrong, why)) << wrong;
        EXPECT_NE(why.find("steps of 0.1"), std::string::npos) << wrong << ": " << why;
    }
    std::string why;
    const std::optional<TSweepRange> fine = ParseSweep("snr=10:40:0.1", why);
    ASSERT_TRUE(fine) << why;
    const std::vector<double> values = SweepValues(*fine);
    ASSERT_EQ(values.size(), 301u);
    EXPECT_EQ(values[1], 10.1);
    EXPECT_EQ(values.back(), 40);
}

// The points are counted without wrapping round, and a range of more than the limit is
// never laid out, however it was made.
TEST(SweepTest, ARangeOfMorePointsThanTheLimitIsNeverLaidOut)
{
    EXPECT_GT(SweepPointCount({TSweepAxis::Snr, 10, 30, 1e-9}), 2e10);
    EXPECT_GT(SweepPointCount({TSweepAxis::Snr, 10, 30, 1e-320}), 1e300);
    const TSweepRange most{TSweepAxis::Snr, 0, static_cast<double>(MaxSweepPoints - 1), 1};
    EXPECT_EQ(SweepValues(most).size(), static_cast<std::size_t>(MaxSweepPoints));
    for (const TSweepRange& over : {TSweepRange{TSweepAxis::Snr, 0, static_cast<double>(MaxSweepPoints), 1},
                                    TSweepRange{TSweepAxis::Snr, 10, 30, 1e-9},
                                    TSweepRange{TSweepAxis::Snr, 10, 30, 2e-8}})
        EXPECT_THROW(SweepValues(over), std::length_error) << over.Step;
}

// Every point has its own seed from the sweep's and its place: the curve is the same on
// one thread or several, and another seed gives another one.
TEST(SweepTest, TheCurveIsTheSameWhateverTheNumberOfJobs)
{
    std::string why;
    const TSweepRange range = *ParseSweep("snr=12:18:2", why);
    const TSweepLimits limits{20000, std::nullopt};
    std::string one;
    {
        TSweepRun run({}, range, limits, 5, 1);
        run.Wait();
        EXPECT_EQ(run.BitsDone(), 4 * 20000);
        one = SweepCsv(run.CompletePoints());
    }
    EXPECT_EQ(SweepCsv(Measured(range, limits, 5, 3)), one);
    EXPECT_NE(SweepCsv(Measured(range, limits, 6, 2)), one);
}

// A point stops at the slicer's errors asked for, or at its bits if they come first; the
// Gaussian prediction follows the channel's deviation at the detector.
TEST(SweepTest, APointStopsAtItsErrorsAndPredictsTheGaussianRate)
{
    std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> bits = 0;
    const TChannelSettings noisy = SettingsAt({}, TSweepAxis::Snr, 14);
    const TSweepPoint early = MeasurePoint(noisy, {100000, 500}, 1, cancel, bits);
    EXPECT_EQ(early.Statistics.Errors(), 500);
    EXPECT_LT(early.Statistics.Instants(), 100000);
    const TSweepPoint capped = MeasurePoint(SettingsAt({}, TSweepAxis::Snr, 30), {5000, 500}, 1, cancel, bits);
    EXPECT_EQ(capped.Statistics.Instants(), 5000);
    const double sigma = 2 * std::pow(10.0, -14.0 / 20);
    EXPECT_DOUBLE_EQ(early.PredictedSlicerRate, 1.875 * 0.5 * std::erfc(0.5 / sigma / std::sqrt(2.0)));
    EXPECT_EQ(MeasurePoint({}, {10, std::nullopt}, 1, cancel, bits).PredictedSlicerRate, 0) << "no noise";
}

} // namespace

namespace {

// A point is the same row in any range, so that a sweep split over machines joins into the
// table of one run.
TEST(SweepTest, APointIsTheSameInWhateverRangeItIsMeasured)
{
    std::string why;
    const TSweepLimits limits{5000, std::nullopt};
    const auto whole = Measured(*ParseSweep("snr=12:16:2", why), limits, 5, 2);
    const auto alone = Measured(*ParseSweep("snr=14:14:1", why), limits, 5, 1);
    ASSERT_EQ(whole.size(), 3u);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(SweepCsv({whole[1]}), SweepCsv(alone));
}

} // namespace

namespace {

// A point is complete when it reached its bits or its errors, whether or not a cancel
// came as it did; one that a cancel stopped before is not.
TEST(SweepTest, APointKnowsWhetherItRanToItsStoppingRule)
{
    const struct {
        double snr;
        TSweepLimits limits;
        bool cancelled, complete;
    } cases[] = {
        {30, {10000, std::nullopt}, false, true},
        {30, {10000, std::nullopt}, true, false}, // stopped at its first check
        {30, {4096, std::nullopt}, true, true},   // the check came with its last bit
        {12, {1000000, 5}, false, true},
        {30, {1000000, 5}, true, false},
    };
    for (const auto& c : cases) {
        const std::atomic<bool> cancel = c.cancelled;
        std::atomic<std::int64_t> bits = 0;
        const TSweepPoint point = MeasurePoint(SettingsAt({}, TSweepAxis::Snr, c.snr), c.limits, 1, cancel, bits);
        EXPECT_EQ(point.Complete, c.complete)
            << c.snr << " dB, " << c.limits.Bits << " bits, cancelled " << c.cancelled;
        EXPECT_EQ(bits, point.Statistics.Instants());
    }
}

} // namespace

namespace {

// The errors that end a point are those of the counter named: it stops at the instant that
// counter reaches them (both: the later of the two), whichever makes errors faster.
TEST(SweepTest, APointEndsAtTheErrorsOfTheCounterItWatches)
{
    constexpr std::int64_t Errors = 20;
    for (const double snr : {12.0, 16.0}) {
        const std::atomic<bool> cancel = false;
        TSweepPoint points[4];
        const TErrorsOn watched[] = {TErrorsOn::Slicer, TErrorsOn::Viterbi, TErrorsOn::Both, TErrorsOn::Np};
        for (int i = 0; i < 4; ++i) {
            std::atomic<std::int64_t> bits = 0;
            points[i] = MeasurePoint(SettingsAt({}, TSweepAxis::Snr, snr), {10000000, Errors, watched[i]}, 3, cancel,
                                     bits);
            EXPECT_TRUE(points[i].Complete) << snr << " dB, counter " << i;
        }
        const TSweepPoint &slicer = points[0], &viterbi = points[1], &both = points[2];
        EXPECT_EQ(slicer.Statistics.Errors(), Errors) << snr << " dB";
        EXPECT_EQ(viterbi.Viterbi.Errors, Errors) << snr << " dB";
        EXPECT_EQ(points[3].Np.Errors, Errors) << snr << " dB";
        EXPECT_GE(both.Statistics.Errors(), Errors);
        EXPECT_GE(both.Viterbi.Errors, Errors);
        EXPECT_EQ(both.Statistics.Instants(), std::max(slicer.Statistics.Instants(), viterbi.Statistics.Instants()))
            << snr << " dB";
    }
}

// The table's Viterbi interval is that of its errors in events, and it ends with the
// events and their mean errors.
TEST(SweepTest, TheViterbiIntervalIsThatOfItsEvents)
{
    const std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> bits = 0;
    const TSweepPoint point = MeasurePoint(SettingsAt({}, TSweepAxis::Snr, 16), {200000, std::nullopt}, 7, cancel, bits);
    ASSERT_GT(point.Viterbi.Events, 0);
    ASSERT_GT(point.Viterbi.EventSquares, point.Viterbi.Errors);
    const std::string csv = SweepCsv({point});
    const std::string heading = csv.substr(0, csv.find('\n')), row = csv.substr(csv.find('\n') + 1);
    const auto column = [](const std::string& line, std::size_t index) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < index; ++i)
            start = line.find(',', start) + 1;
        return line.substr(start, line.find_first_of(",\n", start) - start);
    };
    const auto named = [&](const std::string& name) {
        std::size_t index = 0;
        while (column(heading, index) != name && index < 100)
            ++index;
        return std::stod(column(row, index));
    };
    const TErrorRateInterval events = EventErrorRateInterval(static_cast<std::uint64_t>(point.Viterbi.Errors),
                                                             static_cast<std::uint64_t>(point.Viterbi.Bits),
                                                             static_cast<std::uint64_t>(point.Viterbi.EventSquares));
    const TErrorRateInterval independent = ErrorRateInterval(static_cast<std::uint64_t>(point.Viterbi.Errors),
                                                             static_cast<std::uint64_t>(point.Viterbi.Bits));
    EXPECT_DOUBLE_EQ(named("viterbi_rate_low"), events.Lower);
    EXPECT_DOUBLE_EQ(named("viterbi_rate_high"), events.Upper);
    EXPECT_LT(events.Lower, independent.Lower);
    EXPECT_GT(events.Upper, independent.Upper);
    // The noise-predictive detector's figures come after the Viterbi detector's, and the
    // extrapolated ones after them; the counted ones keep their order.
    EXPECT_NE(heading.find(",predicted_slicer_rate,viterbi_events,viterbi_bits_per_event,np_bits,np_errors,np_rate,"
                           "np_rate_low,np_rate_high,np_events,np_bits_per_event,extrapolated_slicer_rate,"),
              std::string::npos)
        << heading;
    EXPECT_EQ(named("viterbi_events"), static_cast<double>(point.Viterbi.Events));
    EXPECT_NEAR(named("viterbi_bits_per_event"),
                static_cast<double>(point.Viterbi.Errors) / static_cast<double>(point.Viterbi.Events), 5e-4);
}

std::vector<TSweepPoint> RowsOf(const TSweepInfo& info, const TSweepShare& share, int jobs = 2)
{
    TSweepRun run({}, info.Range, info.Limits, info.Seed, jobs, TSweepRun::MakeThread, share);
    run.Wait();
    return run.CompletePoints();
}

TSweepInfo Info()
{
    return {{TSweepAxis::Snr, 11, 13, 1}, 9, {0, 2}, {4000, 30}, "9.8.7"};
}

// The rows say how they were made after the columns a table always had, in each form;
// JSON lines are an object a line.
TEST(SweepTest, RowsSayHowTheyWereMadeAfterTheFigures)
{
    const TSweepInfo info = Info();
    const std::vector<TSweepPoint> rows = RowsOf(info, {info.Replicas, 1, 1, true});
    ASSERT_EQ(rows.size(), 3u);
    const std::string csv = SweepTable(rows, info, TSweepFormat::Csv);
    const std::string plain = SweepCsv(rows);
    const std::string heading = plain.substr(0, plain.find('\n'));
    EXPECT_EQ(csv.rfind(heading + ",replica,complete,seed,bits_asked,errors_asked,sweep,replicas,version,"
                                  "level_-2_count,level_-2_sum,level_-2_sum_squares,level_-1_count,",
                        0),
              0u)
        << csv;
    const std::string row = plain.substr(plain.find('\n') + 1, plain.find('\n', plain.find('\n') + 1) - plain.find('\n'));
    EXPECT_NE(csv.find(row.substr(0, row.size() - 1) + ",0:2,true,9,4000,30,snr=11:13:1,0:2,9.8.7,"), std::string::npos);
    const std::string lines = SweepTable(rows, info, TSweepFormat::Jsonl);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
    EXPECT_EQ(lines.rfind("{\"channel\": \"ideal\"", 0), 0u) << lines;
    EXPECT_NE(lines.find("\"replica\": \"0:2\", \"complete\": true, \"seed\": 9"), std::string::npos);
    const std::string json = SweepTable(rows, info, TSweepFormat::Json);
    EXPECT_EQ(json.substr(0, 4), "[\n {");
    EXPECT_NE(json.find(lines.substr(1, lines.find('\n') - 1)), std::string::npos) << "the same object";
}

// The shards' rows, in any order and form, merge into the table of one run of the same
// replicas, byte for byte; a shard missing is said, point by point.
TEST(SweepTest, ShardsMergeIntoTheTableOfOneRun)
{
    const TSweepInfo info = Info();
    const std::vector<TSweepPoint> whole = RowsOf(info, {info.Replicas, 1, 1, true});
    const TSweepFormat forms[] = {TSweepFormat::Jsonl, TSweepFormat::Csv, TSweepFormat::Json, TSweepFormat::Csv};
    std::vector<std::pair<std::string, std::string>> shards;
    for (std::uint32_t shard = 4; shard >= 1; --shard)
        shards.emplace_back("shard" + std::to_string(shard),
                            SweepTable(RowsOf(info, {info.Replicas, shard, 4, false}, 1), info, forms[shard - 1]));
    const TSweepMerge merged = MergeSweepTables(shards);
    ASSERT_EQ(merged.Failure, "");
    EXPECT_TRUE(merged.Missing.empty());
    for (const TSweepFormat form : forms)
        EXPECT_EQ(SweepTable(merged.Points, merged.Info, form), SweepTable(whole, info, form));
    // The noise-predictive detector's counts pool as the Viterbi detector's do.
    ASSERT_EQ(merged.Points.size(), whole.size());
    for (std::size_t p = 0; p < whole.size(); ++p) {
        EXPECT_GT(whole[p].Np.Errors, 0);
        EXPECT_EQ(merged.Points[p].Np.Bits, whole[p].Np.Bits);
        EXPECT_EQ(merged.Points[p].Np.Errors, whole[p].Np.Errors);
        EXPECT_EQ(merged.Points[p].Np.Events, whole[p].Np.Events);
        EXPECT_EQ(merged.Points[p].Np.EventSquares, whole[p].Np.EventSquares);
    }
    // The tables compared hold the tails' counts, not empty columns.
    EXPECT_GT(whole.back().Statistics.Tails().Beyond(1, 1), 0);

    shards.erase(shards.begin() + 1); // shard 3: tasks 2, 6 (snr 11 replica 2, snr 13 replica 0)
    const TSweepMerge partial = MergeSweepTables(shards);
    EXPECT_EQ(partial.Failure, "");
    EXPECT_EQ(partial.Missing, (std::vector<std::string>{"snr 11: replica 2 missing", "snr 13: replica 0 missing"}));
    ASSERT_EQ(partial.Points.size(), 3u);
    EXPECT_FALSE(partial.Points[0].Complete);
    EXPECT_TRUE(partial.Points[1].Complete);
}

// Tables of other sweeps, a replica found twice, or a table of the window without the
// columns that say how it was made are refused, and say which.
TEST(SweepTest, TheMergeRefusesTablesOfAnotherSweep)
{
    const TSweepInfo info = Info();
    const std::string mine = SweepTable(RowsOf(info, {info.Replicas, 1, 2, false}), info, TSweepFormat::Csv);
    struct Case {
        std::string other;
        const char* says;
    };
    TSweepInfo seed = info, bits = info, version = info;
    seed.Seed = 10;
    bits.Limits.Errors.reset();
    version.Version = "9.8.8";
    const Case cases[] = {
        {SweepTable(RowsOf(seed, {info.Replicas, 2, 2, false}), seed, TSweepFormat::Csv), "its seed is \"10\", not \"9\""},
        {SweepTable(RowsOf(bits, {info.Replicas, 2, 2, false}), bits, TSweepFormat::Csv), "its errors_asked is \"\""},
        {SweepTable(RowsOf(version, {info.Replicas, 2, 2, false}), version, TSweepFormat::Jsonl), "its version"},
        {mine, "which another row holds too"},
        {SweepCsv(RowsOf(info, {})), "has no sweep column"},
        {[&] {
             std::string cut = SweepTable(RowsOf(info, {info.Replicas, 2, 2, false}), info, TSweepFormat::Jsonl);
             const std::size_t at = cut.find(", \"np_event_squares\"");
             return cut.substr(0, at) + "}\n";
         }(),
         "is not a whole row"},
    };
    for (const Case& c : cases) {
        const TSweepMerge merge = MergeSweepTables({{"a", mine}, {"b", c.other}});
        EXPECT_NE(merge.Failure.find(c.says), std::string::npos) << merge.Failure;
        EXPECT_EQ(merge.Failure.rfind("b row 1 ", 0), 0u) << merge.Failure;
    }
}

} // namespace
