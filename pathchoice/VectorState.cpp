#include "VectorState.h"

#include <cstdint>

// Built only for x86-64 with the GCC and Clang extensions that switch one function to a
// wider instruction set and ask the processor for it, as the fade's kernels are.
#if defined(__x86_64__) && defined(__GNUC__)
#define VECTOR_STATE_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

#ifdef VECTOR_STATE_X86

namespace {

bool ProcessorHasAvx()
{
    // Asked once; the answer also covers whether the operating system saves the state.
    static const bool hasAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return hasAvx;
}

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
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !ProcessorHasAvx())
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
    if (ProcessorHasAvx())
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
