/*
 * Pools tail counts, sums excursion tails, and rebuilds counts from a table's totals.
 */
#include "TailCounts.h"

void TTailCounts::Pool(const TTailCounts& other)
{
    // Adds only finished cycles' counts; pending_ and inCycle_ stay this object's own.
    for (std::size_t i = 0; i < excursions_.size(); ++i)
        excursions_[i] += other.excursions_[i];
    for (std::size_t b = 0; b < betweenErrors_.size(); ++b)
        betweenErrors_[b] += other.betweenErrors_[b];
    cycles_ += other.cycles_;
}

std::int64_t TTailCounts::Beyond(int eye, int step) const
{
    std::int64_t beyond = 0;
    // Slot Steps holds every excursion of Steps or more, so the sum must reach it.
    for (int s = step; s <= Steps; ++s)
        beyond += Excursions(eye, s);
    return beyond;
}

TTailCounts TTailCounts::FromTotals(const std::array<std::int64_t, Eyes * Steps>& excursions,
                                    const std::array<std::int64_t, BetweenPhases>& betweenErrors, std::int64_t cycles)
{
    TTailCounts counts;
    // Tables carry no step-0 slot. For example, eye 1 step 1 comes from input 10 and goes to slot
    // 12; step 0 stays 0.
    for (int eye = 0; eye < Eyes; ++eye)
        for (int step = 1; step <= Steps; ++step)
            counts.excursions_[static_cast<std::size_t>(eye * (Steps + 1) + step)] =
                excursions[static_cast<std::size_t>(eye * Steps + step - 1)];
    counts.betweenErrors_ = betweenErrors;
    counts.cycles_ = cycles;
    return counts;
}
