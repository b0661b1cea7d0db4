// The runner of sweeps: its points shared among worker threads, a cancel that keeps only
// the points that completed, and threads the system will not give.

#include "SweepRun.h"

#include <gtest/gtest.h>

#include <system_error>
#include <thread>

namespace {

// Makes threads as the system does until made reaches limit, then fails as it does.
TSweepRun::TThreadMaker ThreadsUpTo(int limit, int& made)
{
    return [limit, &made](std::function<void()> body) {
        if (made == limit)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
        ++made;
        return std::thread(std::move(body));
    };
}

// Waits for the runner's counters, not for a time.
template <class Condition>
void Until(const Condition& condition)
{
    while (!condition())
        std::this_thread::yield();
}

// 10 dB reaches 50 slicer errors within some thousands of bits; 30 dB makes none, and runs
// to its hundred million bits unless cancelled. Cancelled once the first has completed and
// the second has begun, on one thread or on two, the sweep keeps the first alone.
TEST(SweepRunTest, ACancelKeepsOnlyThePointsThatCompleted)
{
    const TSweepRange range{TSweepAxis::Snr, 10, 30, 20};
    const TSweepLimits limits{100000000, 50};
    for (const int jobs : {1, 2}) {
        TSweepRun run({}, range, limits, 3, jobs);
        EXPECT_EQ(run.Workers(), jobs);
        Until([&] { return run.PointsDone() == 1; });
        const std::int64_t first = run.CompletePoints().at(0).Statistics.Instants();
        Until([&] { return run.BitsDone() > first; }); // 30 dB under way
        run.Cancel();
        run.Wait();
        const std::vector<TSweepPoint> points = run.CompletePoints();
        ASSERT_EQ(points.size(), 1u) << jobs << " jobs";
        EXPECT_EQ(points[0].Settings.SnrDb, 10.0);
        EXPECT_TRUE(points[0].Complete);
        EXPECT_EQ(points[0].Statistics.Errors(), 50);
        EXPECT_EQ(run.PointsDone(), 1u);
        EXPECT_LT(run.BitsDone(), first + limits.Bits) << "30 dB was cut short";
        EXPECT_TRUE(run.Failure().empty());
    }
}

// With fewer threads than asked the sweep is the same; with none it is over at once and
// says why.
TEST(SweepRunTest, ThreadsTheSystemRefusesLeaveTheOthersToMeasureEveryPoint)
{
    const TSweepRange range{TSweepAxis::Snr, 12, 18, 2};
    const TSweepLimits limits{5000, std::nullopt};
    TSweepRun whole({}, range, limits, 5, 1);
    whole.Wait();
    const std::string table = SweepCsv(whole.CompletePoints());
    ASSERT_EQ(whole.CompletePoints().size(), 4u);

    for (const int limit : {1, 2}) {
        int made = 0;
        TSweepRun run({}, range, limits, 5, 4, ThreadsUpTo(limit, made));
        EXPECT_EQ(run.Workers(), limit);
        EXPECT_EQ(run.WorkersWanted(), 4);
        run.Wait();
        EXPECT_TRUE(run.Failure().empty()) << run.Failure();
        EXPECT_EQ(SweepCsv(run.CompletePoints()), table) << limit << " threads";
    }

    int made = 0;
    TSweepRun none({}, range, limits, 5, 4, ThreadsUpTo(0, made));
    EXPECT_EQ(none.Workers(), 0);
    EXPECT_TRUE(none.Finished());
    EXPECT_NE(none.Failure().find("no thread could be made"), std::string::npos) << none.Failure();
    EXPECT_TRUE(none.CompletePoints().empty());
    EXPECT_EQ(none.BitsDone(), 0);
}

// A range without a point needs no thread and is over at once, with an empty table.
TEST(SweepRunTest, AnEmptyRangeIsOverAtOnce)
{
    int made = 0;
    TSweepRun run({}, TSweepRange{TSweepAxis::Snr, 20, 10, 1}, {5000, std::nullopt}, 5, 0, ThreadsUpTo(0, made));
    EXPECT_EQ(run.PointCount(), 0u);
    EXPECT_EQ(run.Workers(), 0);
    EXPECT_TRUE(run.Finished());
    EXPECT_TRUE(run.Failure().empty()) << "nothing was refused";
    EXPECT_EQ(run.BitsPlanned(), 0);
    EXPECT_TRUE(run.CompletePoints().empty());
    EXPECT_EQ(SweepJson(run.CompletePoints()), "[]\n");
    EXPECT_EQ(SweepCsv(run.CompletePoints()), "");
}

} // namespace
