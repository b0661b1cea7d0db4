#include "VectorState.h"

#include "PathChoice.h"

#include <cstdint>

#ifdef PATH_CHOICE_X86
#include <cpuid.h>
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void ZeroUpperHalves()
{
    _mm256_zeroupper();
}

// XGETBV with ECX = 1 reads which parts of the register state are in use; not every
// processor with AVX has it.
bool ProcessorReportsStateInUse()
{
    static const bool reports = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !ProcessorHas(ProcessorFeatures::Avx))
            return false;
        if (!__get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx))
            return false;
        return (eax & (1u << 2)) != 0;
    }();
    return reports;
}

std::uint64_t StateInUse()
{
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return std::uint64_t{high} << 32 | low;
}

// The upper 128 bits of YMM0-15, and the upper 256 bits of ZMM0-15. The registers from
// 16 up have no baseline encoding, so their state costs the baseline nothing.
constexpr std::uint64_t UpperHalvesOfLowRegisters = (1u << 2) | (1u << 6);

} // namespace

void ClearUpperVectorState()
{
    if (ProcessorHas(ProcessorFeatures::Avx))
        ZeroUpperHalves();
}

std::optional<bool> UpperVectorStateInUse()
{
    if (!ProcessorReportsStateInUse())
        return std::nullopt;
    return (StateInUse() & UpperHalvesOfLowRegisters) != 0;
}

#else

void ClearUpperVectorState() {}

std::optional<bool> UpperVectorStateInUse()
{
    return std::nullopt;
}

#endif
