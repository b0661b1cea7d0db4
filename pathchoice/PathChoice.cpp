/*
 * Asks the processor once which instruction sets it runs, and keeps a list of every path family
 * together with the switch that forces plain paths, both guarded by one mutex. A family adds
 * itself when it is built and removes itself when destroyed. Its own choice and the switch both
 * end in Follow, which stores either the plain entry or the chosen one into the family's atomic
 * pointer, so a call reads its path with a single load.
 */
#include "PathChoice.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

unsigned AvailableFeatures()
{
#ifdef PATH_CHOICE_X86
    // The answers for AVX and up also cover whether the operating system saves the
    // registers' state.
    __builtin_cpu_init();
    const struct {
        bool has;
        ProcessorFeatures feature;
    } features[] = {
        {__builtin_cpu_supports("avx") != 0, ProcessorFeatures::Avx},
        {__builtin_cpu_supports("avx2") != 0, ProcessorFeatures::Avx2},
        {__builtin_cpu_supports("avx512f") != 0, ProcessorFeatures::Avx512f},
        {__builtin_cpu_supports("avx512bw") != 0, ProcessorFeatures::Avx512bw},
        {__builtin_cpu_supports("avx512vbmi") != 0, ProcessorFeatures::Avx512vbmi},
    };
    // Each feature the processor reports adds its bit to the set.
    unsigned available = 0;
    for (const auto& f : features)
        if (f.has)
            available |= static_cast<unsigned>(f.feature);
    return available;
#else
    return 0;
#endif
}

bool ForcedByEnvironment()
{
    const char* value = std::getenv("EYEDIAGRAM_PLAIN_PATHS");
    // Empty or "0" leaves paths free; "1" or any other text forces them plain.
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// The families set up so far and the switch, changed one at a time. Set up on first use,
// so that a family first used from another file's static initialiser still finds it.
struct Families {
    std::mutex lock;
    std::vector<PathFamily*> list;
    // Read once, when the first family or switch call builds this list; later changes to the
    // environment are ignored.
    bool plainForced = ForcedByEnvironment();
};

Families& TheFamilies()
{
    static Families families;
    return families;
}

} // namespace

bool ProcessorHas(ProcessorFeatures features)
{
    static const unsigned available = AvailableFeatures();
    // Any requested bit missing from available fails: with only Avx available, Avx | Avx2 leaves
    // the Avx2 bit and gives false, while None leaves nothing and gives true.
    return (static_cast<unsigned>(features) & ~available) == 0;
}

PathFamily::PathFamily(const char* family, const void* plain, const void* chosen, const char* (*pathName)(const void*))
    : family_(family), plain_(plain), chosen_(chosen), pathName_(pathName), running_(chosen)
{
    Families& families = TheFamilies();
    const std::lock_guard guard(families.lock);
    families.list.push_back(this);
    // A family set up while forced starts on its plain path.
    Follow(families.plainForced);
}

PathFamily::~PathFamily()
{
    Families& families = TheFamilies();
    const std::lock_guard guard(families.lock);
    // Taken out of the list, so the switch never reaches a destroyed family.
    std::erase(families.list, this);
}

void PathFamily::Choose(const void* entry)
{
    Families& families = TheFamilies();
    const std::lock_guard guard(families.lock);
    chosen_ = entry;
    Follow(families.plainForced);
}

void PathFamily::Follow(bool plainForced)
{
    running_.store(plainForced ? plain_ : chosen_, std::memory_order_relaxed);
}

void ForcePlainPaths(bool force)
{
    Families& families = TheFamilies();
    const std::lock_guard guard(families.lock);
    families.plainForced = force;
    for (PathFamily* family : families.list)
        family->Follow(force);
}

bool PlainPathsForced()
{
    Families& families = TheFamilies();
    const std::lock_guard guard(families.lock);
    return families.plainForced;
}

std::vector<ActivePath> ActivePaths()
{
    Families& families = TheFamilies();
    const std::lock_guard guard(families.lock);
    std::vector<ActivePath> paths;
    for (const PathFamily* family : families.list)
        paths.push_back({family->family_, family->pathName_(family->Running())});
    return paths;
}
