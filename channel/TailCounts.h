#pragma once

// What the statistical eye keeps for the figures beyond its samples, in counts that pool
// by addition (so that a table's row can carry them and pooled rows give what one run of
// the same instants would):
//
// - per eye, how far the samples of its two levels stray towards the other level, in
//   steps of StepWidth: the tails the slicer's rate is fitted to at the instant;
// - the slicer's errors at the phases between the samples, a fiftieth of a bit period
//   apart, where a stream evaluates its own synthesis (TStream::SignalAt). One instant is
//   evaluated at one such phase, the next at the next, so that each cycle of
//   BetweenPhases instants measures every phase once; only whole cycles are counted, so
//   that each phase has Cycles() trials.

#include <algorithm>
#include <array>
#include <cstdint>

// Phases a fiftieth of a bit period apart: FineStepsPerSample to a sample, FinePhaseReach
// either way of the instant; of them, BetweenPhases lie between the samples.
inline constexpr int FineStepsPerSample = 5;
inline constexpr int FinePhaseReach = 25;
inline constexpr int BetweenPhases = 40;
// A stream evaluates one instant in BetweenEvery between the samples.
inline constexpr int BetweenEvery = 16;

class TTailCounts {
public:
    static constexpr int Eyes = 4;
    // An excursion of s steps lies at least s StepWidth towards the eye's other level;
    // Steps or more is at least half a level, the slicer's threshold.
    static constexpr int Steps = 10;
    static constexpr double StepWidth = 0.05;

    // Counts a sample of level (-2..+2) at its instant: towards the level above, and
    // towards the level below.
    void AddInstant(int level, double value)
    {
        const double steps = (value - level) * (1 / StepWidth);
        if (level < 2)
            ++excursions_[Index(1 - level, steps)];
        if (level > -2)
            ++excursions_[Index(2 - level, -steps)];
    }
    // The between-phase the next instant is evaluated at (0..BetweenPhases - 1), and that
    // phase in fiftieths of a bit period from the instant.
    int NextBetween() const { return inCycle_; }
    static int FinePhaseOf(int between)
    {
        return -FinePhaseReach + (between / (FineStepsPerSample - 1)) * FineStepsPerSample +
               between % (FineStepsPerSample - 1) + 1;
    }
    // The decision at the next between-phase: whether it was an error.
    void AddBetween(bool error)
    {
        pending_ |= static_cast<std::uint64_t>(error) << inCycle_;
        if (++inCycle_ < BetweenPhases)
            return;
        for (int b = 0; b < BetweenPhases; ++b)
            betweenErrors_[static_cast<std::size_t>(b)] += (pending_ >> b) & 1;
        ++cycles_;
        pending_ = 0;
        inCycle_ = 0;
    }
    // Adds other's counted instants; other's incomplete cycle is not among them.
    void Pool(const TTailCounts& other);

    // The samples of eye's two levels (eye 0 the top) that strayed at least step (1..Steps)
    // steps towards the other level.
    std::int64_t Beyond(int eye, int step) const;
    // The samples of eye's levels that strayed step steps (Steps: Steps or more).
    std::int64_t Excursions(int eye, int step) const
    {
        return excursions_[static_cast<std::size_t>(eye * (Steps + 1) + step)];
    }
    std::int64_t Cycles() const { return cycles_; }
    std::int64_t BetweenErrors(int between) const { return betweenErrors_[static_cast<std::size_t>(between)]; }

    // Counts read back from a table: excursions per eye for steps 1..Steps, the
    // between-phases' errors and the cycles.
    static TTailCounts FromTotals(const std::array<std::int64_t, Eyes * Steps>& excursions,
                                  const std::array<std::int64_t, BetweenPhases>& betweenErrors, std::int64_t cycles);

private:
    static std::size_t Index(int eye, double steps)
    {
        // Clamped as a double first, so that a wild value cannot overflow the int (and a
        // NaN goes to step 0).
        const int step = static_cast<int>(std::max(0.0, std::min(steps, static_cast<double>(Steps))));
        return static_cast<std::size_t>(eye * (Steps + 1) + step);
    }

    // Step 0 (less than a step out) included, so that counting needs no test.
    std::array<std::int64_t, Eyes * (Steps + 1)> excursions_{};
    std::array<std::int64_t, BetweenPhases> betweenErrors_{};
    std::int64_t cycles_ = 0;
    std::uint64_t pending_ = 0;
    int inCycle_ = 0;
};
