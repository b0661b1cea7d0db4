#pragma once

// Interchangeable kernels for one job: a plain one first, then wider ones that only some
// processors run. The table lists them in the order of their ids, each with the test of
// whether this processor runs it; the tests are asked once, and the fastest kernel this
// processor runs is the one used unless another is chosen. The fade and the palette
// conversion both pick their kernels this way.

#include <array>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

template <class Id, class Function>
struct Kernel {
    Id id;
    const char* name;
    Function function;
    bool (*supported)();
};

inline bool AlwaysSupported()
{
    return true;
}

// Kernels is a constant array of Kernel entries, indexed by their ids, slowest first.
template <const auto& Kernels>
class KernelChoice {
public:
    using Entry = std::remove_cvref_t<decltype(Kernels[0])>;
    using Id = decltype(Entry::id);
    static constexpr std::size_t Count = std::size(Kernels);

    static_assert(
        [] {
            for (std::size_t i = 0; i < Count; ++i)
                if (Kernels[i].id != static_cast<Id>(i))
                    return false;
            return true;
        }(),
        "the kernels must be listed in the order of their ids");

    static const char* Name(Id id)
    {
        const auto index = static_cast<std::size_t>(id);
        return index < Count ? Kernels[index].name : "Unknown";
    }

    // The kernels this processor runs, the plain one first.
    static const std::vector<Id>& Supported()
    {
        static const std::vector<Id> supported = [] {
            std::vector<Id> out;
            for (std::size_t i = 0; i < Count; ++i)
                if (Runs()[i])
                    out.push_back(Kernels[i].id);
            return out;
        }();
        return supported;
    }

    // The kernel's entry if this processor runs it, otherwise null; a call that names its
    // kernel pays no more than a load for the check.
    static const Entry* Find(Id id)
    {
        const auto index = static_cast<std::size_t>(id);
        return index < Count && Runs()[index] ? &Kernels[index] : nullptr;
    }

    static const Entry& Chosen() { return *ChosenEntry().load(std::memory_order_relaxed); }

    // False, and nothing changed, for a kernel this processor does not run.
    static bool Choose(Id id)
    {
        const Entry* entry = Find(id);
        if (entry == nullptr)
            return false;
        ChosenEntry().store(entry, std::memory_order_relaxed);
        return true;
    }

private:
    static const std::array<bool, Count>& Runs()
    {
        static const std::array<bool, Count> runs = [] {
            std::array<bool, Count> out{};
            for (std::size_t i = 0; i < Count; ++i)
                out[i] = Kernels[i].supported();
            return out;
        }();
        return runs;
    }

    static const Entry& Fastest()
    {
        for (std::size_t i = Count; i-- > 1;)
            if (Runs()[i])
                return Kernels[i];
        return Kernels[0];
    }

    // Settled on the first call rather than during static initialisation, so that a call
    // from another file's static initialiser still finds it.
    static std::atomic<const Entry*>& ChosenEntry()
    {
        static std::atomic<const Entry*> chosen{&Fastest()};
        return chosen;
    }
};
