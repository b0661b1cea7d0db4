#pragma once

// Interchangeable paths for one job: a plain one, which defines the result, then wider
// ones that only some processors run and that give the plain one's result to the last
// bit. Five families choose this way: the persistence fade (raster/FadePaths.h), the
// palette conversion (platform/PaletteConversion.h), the stream's inner loops
// (channel/StreamPaths.h), the eye statistics' slicer count (channel/StatisticsPaths.h)
// and the Viterbi detector (channel/ViterbiPaths.h). Each family lists its paths in a
// table, each with what it needs of the processor; the family settles on the fastest
// one this processor runs when it is first used, unless another is chosen. One switch
// forces every family onto its plain path, to rule the fast paths out when chasing a
// wrong result: the function below, or the environment variable EYEDIAGRAM_PLAIN_PATHS
// set to anything but empty or 0 when the first family is set up.

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

// The wider paths need x86-64 and the GCC and Clang extensions that build a function for
// a wider instruction set and ask the processor for it. Anywhere else only the plain
// paths are built.
#if defined(__x86_64__) && defined(__GNUC__)
#define PATH_CHOICE_X86 1
#endif

// What a path needs of the processor beyond baseline x86-64, as a set.
enum class ProcessorFeatures : unsigned {
    None = 0,
    Avx = 1u << 0,
    Avx2 = 1u << 1,
    Avx512f = 1u << 2,
    Avx512bw = 1u << 3,
    Avx512vbmi = 1u << 4,
};

constexpr ProcessorFeatures operator|(ProcessorFeatures a, ProcessorFeatures b)
{
    return static_cast<ProcessorFeatures>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Whether this processor, and its operating system, run all of features: always for
// None, never for anything else off x86-64. The processor is asked once.
bool ProcessorHas(ProcessorFeatures features);

// While forced, every family runs its plain path; off again, each returns to the path it
// had chosen. Starts as EYEDIAGRAM_PLAIN_PATHS says.
void ForcePlainPaths(bool force);
bool PlainPathsForced();

// The path each family set up so far runs now, in the order they were set up.
struct ActivePath {
    const char* family;
    const char* path;
};
std::vector<ActivePath> ActivePaths();

template <class Id, class Function>
struct Path {
    Id id;
    const char* name;
    Function function;
    ProcessorFeatures needs;
};

// What every family shares: its place in the list the switch goes through, and the path
// it runs, which only the switch and the family's own choice change, one at a time.
class PathFamily {
public:
    PathFamily(const PathFamily&) = delete;
    PathFamily& operator=(const PathFamily&) = delete;

protected:
    // plain and chosen point at entries of the family's table; pathName reads an entry's name.
    PathFamily(const char* family, const void* plain, const void* chosen, const char* (*pathName)(const void*));
    ~PathFamily();

    // The entry run now: one load, so that a call through it costs no more than the call.
    const void* Running() const { return running_.load(std::memory_order_relaxed); }
    void Choose(const void* entry);

private:
    friend void ForcePlainPaths(bool force);
    friend std::vector<ActivePath> ActivePaths();
    void Follow(bool plainForced);

    const char* family_;
    const void* plain_;
    const void* chosen_;
    const char* (*pathName_)(const void*);
    std::atomic<const void*> running_;
};

// One family's paths. Its table is a constant array of Path entries, listed in the order
// of their ids, the plain one (id 0) first, slowest to fastest.
template <class Id, class Function>
class PathChoice : public PathFamily {
public:
    using Entry = Path<Id, Function>;

    // The table must outlive the choice; a table out of order throws std::logic_error.
    // Kept out of line, so that a family's accessor, a static set up on first use, stays
    // small enough to be inlined into the calls through it.
    template <std::size_t Count>
    [[gnu::noinline]] PathChoice(const char* family, const Entry (&table)[Count])
        : PathFamily(family, &table[0], &Fastest(table, Count), &EntryName), table_(table), count_(Count)
    {
        for (std::size_t i = 0; i < Count; ++i) {
            if (table[i].id != static_cast<Id>(i))
                throw std::logic_error("the paths must be listed in the order of their ids");
            if (ProcessorHas(table[i].needs))
                supported_.push_back(table[i].id);
        }
    }

    // The path's name, usable in test and benchmark names; "Unknown" for none.
    const char* Name(Id id) const
    {
        const auto index = static_cast<std::size_t>(id);
        return index < count_ ? table_[index].name : "Unknown";
    }

    // The paths this processor runs, the plain one first.
    const std::vector<Id>& Supported() const { return supported_; }

    // The path run now: the plain one while forced, else the one chosen.
    const Entry& Current() const { return *static_cast<const Entry*>(Running()); }
    Id Active() const { return Current().id; }

    // The path's entry if this processor runs it, otherwise null.
    const Entry* Find(Id id) const
    {
        const auto index = static_cast<std::size_t>(id);
        return index < count_ && ProcessorHas(table_[index].needs) ? &table_[index] : nullptr;
    }

    // The path's function, for tests and benchmarks; a path this processor does not run
    // throws std::invalid_argument rather than run instructions it lacks.
    const Function& Of(Id id) const
    {
        const Entry* entry = Find(id);
        if (entry == nullptr)
            throw std::invalid_argument("this processor cannot run the requested path");
        return entry->function;
    }

    // Makes the family run id (once plain paths are no longer forced), for tests and
    // benchmarks. False, and nothing changed, for a path this processor does not run.
    bool Use(Id id)
    {
        const Entry* entry = Find(id);
        if (entry == nullptr)
            return false;
        Choose(entry);
        return true;
    }

private:
    static const Entry& Fastest(const Entry* table, std::size_t count)
    {
        for (std::size_t i = count; i-- > 1;)
            if (ProcessorHas(table[i].needs))
                return table[i];
        return table[0];
    }

    static const char* EntryName(const void* entry) { return static_cast<const Entry*>(entry)->name; }

    const Entry* table_;
    std::size_t count_;
    std::vector<Id> supported_;
};
