// The runner of sweeps: its points shared among worker threads, a cancel that keeps only
// the points that completed, and threads the system will not give.

#include "SweepRun.h"

#include <gtest/gtest.h>

#include <atomic>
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

namespace {

std::vector<TSweepPoint> RowsOf(const TSweepRange& range, const TSweepLimits& limits, const TSweepShare& share, int jobs)
{
    TSweepRun run({}, range, limits, 7, jobs, TSweepRun::MakeThread, share);
    run.Wait();
    return run.CompletePoints();
}

// Replica 0 is the point's stream of the seed, the same as a run without replicas; the
// others are streams of their own, each different.
TEST(SweepRunTest, ReplicaZeroIsThePointsStreamAndTheOthersDiffer)
{
    const TSweepRange range{TSweepAxis::Snr, 12, 14, 2};
    const TSweepLimits limits{6000, std::nullopt};
    const auto rows = RowsOf(range, limits, {{0, 3}, 1, 1, false}, 2);
    ASSERT_EQ(rows.size(), 8u);
    std::atomic<bool> cancel = false;
    std::atomic<std::int64_t> bits = 0;
    const TSweepPoint own = MeasurePoint(SettingsAt({}, TSweepAxis::Snr, 14), limits,
                                         SweepPointSeed(7, TSweepAxis::Snr, 14), cancel, bits);
    EXPECT_EQ(SweepCsv({rows[4]}), SweepCsv({own}));
    EXPECT_EQ(SweepCsv(RowsOf(range, limits, {}, 1)), SweepCsv({rows[0], rows[4]}));
    for (std::size_t a = 0; a < 4; ++a) {
        EXPECT_EQ(rows[a].Replicas, std::vector<std::uint32_t>{static_cast<std::uint32_t>(a)});
        for (std::size_t b = 0; b < a; ++b)
            EXPECT_NE(SweepCsv({rows[a]}), SweepCsv({rows[b]})) << "replicas " << a << " and " << b;
    }
}

// The shards of any count measure every task of the sweep once between them; the pooled
// row of a point is its replicas' rows pooled in order.
TEST(SweepRunTest, ShardsShareTheTasksOutAndPoolingAddsTheReplicas)
{
    const TSweepRange range{TSweepAxis::Snr, 10, 14, 2};
    const TSweepLimits limits{3000, std::nullopt};
    const TReplicaRange replicas{2, 4};
    const auto all = RowsOf(range, limits, {replicas, 1, 1, false}, 2);
    ASSERT_EQ(all.size(), 9u);
    for (const std::uint32_t shards : {2u, 4u, 9u, 11u}) {
        std::vector<std::string> found(all.size());
        for (std::uint32_t shard = 1; shard <= shards; ++shard)
            for (const TSweepPoint& row : RowsOf(range, limits, {replicas, shard, shards, false}, 1)) {
                const auto point = static_cast<std::size_t>((*row.Settings.SnrDb - 10) / 2);
                const std::size_t task = point * 3 + row.Replicas.at(0) - 2;
                EXPECT_TRUE(found.at(task).empty()) << "task " << task << " twice in " << shards << " shards";
                found[task] = SweepCsv({row});
            }
        for (std::size_t task = 0; task < all.size(); ++task)
            EXPECT_EQ(found[task], SweepCsv({all[task]})) << "task " << task << " of " << shards << " shards";
    }
    const auto pooled = RowsOf(range, limits, {replicas, 1, 1, true}, 3);
    ASSERT_EQ(pooled.size(), 3u);
    TSweepPoint sum = all[3];
    PoolPoint(sum, all[4]);
    PoolPoint(sum, all[5]);
    EXPECT_EQ(pooled[1].Statistics.Instants(), 3 * 3000);
    for (int level = -2; level <= 2; ++level) {
        const auto& in = pooled[1].Statistics.Level(level);
        EXPECT_EQ(in.Count, all[3].Statistics.Level(level).Count + all[4].Statistics.Level(level).Count +
                                all[5].Statistics.Level(level).Count);
        EXPECT_DOUBLE_EQ(in.Sum, all[3].Statistics.Level(level).Sum + all[4].Statistics.Level(level).Sum +
                                     all[5].Statistics.Level(level).Sum);
    }
    for (const int phase : {-5, 0, 3})
        EXPECT_EQ(pooled[1].Statistics.ErrorsAt(phase), all[3].Statistics.ErrorsAt(phase) +
                                                            all[4].Statistics.ErrorsAt(phase) +
                                                            all[5].Statistics.ErrorsAt(phase));
    EXPECT_EQ(pooled[1].Viterbi.Errors, all[3].Viterbi.Errors + all[4].Viterbi.Errors + all[5].Viterbi.Errors);
    EXPECT_EQ(pooled[1].Replicas, (std::vector<std::uint32_t>{2, 3, 4}));
    EXPECT_EQ(SweepCsv({pooled[1]}), SweepCsv({sum}));
}

} // namespace

namespace {

// Each task tells when it ends, from its worker, with the point already among those
// complete; the end of the sweep tells once, after the last, with the run Finished; a
// run that makes no thread tells its end too.
TEST(SweepRunTest, EventsTellEachTaskAndTheEndOnce)
{
    std::atomic<int> ended = 0, over = 0, seenAtEnd = 0;
    std::atomic<bool> finishedAtOver = false;
    TSweepRun* running = nullptr;
    std::atomic<bool> completeWhenTold = true;
    TSweepEvents events;
    events.TaskEnded = [&] {
        const int n = ++ended;
        if (static_cast<int>(running->PointsDone()) < n)
            completeWhenTold = false;
    };
    events.Over = [&] {
        ++over;
        seenAtEnd = ended.load();
        finishedAtOver = running->Finished();
    };
    {
        // The events read the run: it is there before any worker runs a task.
        std::atomic<bool> go = false;
        const TSweepRun::TThreadMaker held = [&](std::function<void()> body) {
            return std::thread([&go, body = std::move(body)] {
                while (!go)
                    std::this_thread::yield();
                body();
            });
        };
        TSweepRun run({}, {TSweepAxis::Snr, 12, 20, 2}, {2000, std::nullopt}, 1, 2, held, {}, events);
        running = &run;
        go = true;
        run.Wait();
    }
    EXPECT_EQ(ended, 5);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(seenAtEnd, 5);
    EXPECT_TRUE(finishedAtOver);
    EXPECT_TRUE(completeWhenTold);

    over = 0;
    const TSweepRun::TThreadMaker none = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    };
    TSweepRun refused({}, {TSweepAxis::Snr, 12, 20, 2}, {2000, std::nullopt}, 1, 2, none, {},
                      {nullptr, [&] { ++over; }});
    EXPECT_EQ(over, 1);
    EXPECT_FALSE(refused.Failure().empty());
}

} // namespace
