#include "StreamPaths.h"

#include "KernelChoice.h"

#include <stdexcept>

// Built without contracting a product and a sum into one fused multiply-add (see
// channel/CMakeLists.txt): the AVX-512 instructions have one, and would round once where
// the plain path rounds twice.

namespace {

// The loops themselves, written once: each path is these, built for its instruction set.
inline void MultipleLoop(float* __restrict out, const float* __restrict shape, float factor, int count)
{
    for (int j = 0; j < count; ++j)
        out[j] += factor * shape[j];
}

inline void BlendLoop(float* __restrict out, const float* __restrict before, const float* __restrict after,
                      float wBefore, float wAfter, int count)
{
    for (int j = 0; j < count; ++j)
        out[j] += wBefore * before[j] + wAfter * after[j];
}

inline void ScaledLoop(float* __restrict out, const double* __restrict shape, double value, int count)
{
    for (int j = 0; j < count; ++j)
        out[j] += static_cast<float>(value * shape[j]);
}

struct TLoops {
    void (*Multiple)(float*, const float*, float, int);
    void (*Blend)(float*, const float*, const float*, float, float, int);
    void (*Scaled)(float*, const double*, double, int);
};

void MultiplePlain(float* out, const float* shape, float factor, int count)
{
    MultipleLoop(out, shape, factor, count);
}
void BlendPlain(float* out, const float* before, const float* after, float wBefore, float wAfter, int count)
{
    BlendLoop(out, before, after, wBefore, wAfter, count);
}
void ScaledPlain(float* out, const double* shape, double value, int count)
{
    ScaledLoop(out, shape, value, count);
}

#ifdef CHANNEL_X86_PATHS

// The compiler ends each of these with its own vzeroupper, which leaves the upper register
// halves clear for the plain code after them; an explicit one besides cost the slowest
// stream a third more a bit here.
__attribute__((target("avx"))) void MultipleAvx(float* out, const float* shape, float factor, int count)
{
    MultipleLoop(out, shape, factor, count);
}
__attribute__((target("avx"))) void BlendAvx(float* out, const float* before, const float* after, float wBefore,
                                             float wAfter, int count)
{
    BlendLoop(out, before, after, wBefore, wAfter, count);
}
__attribute__((target("avx"))) void ScaledAvx(float* out, const double* shape, double value, int count)
{
    ScaledLoop(out, shape, value, count);
}

__attribute__((target("avx512f"))) void MultipleAvx512(float* out, const float* shape, float factor, int count)
{
    MultipleLoop(out, shape, factor, count);
}
__attribute__((target("avx512f"))) void BlendAvx512(float* out, const float* before, const float* after,
                                                    float wBefore, float wAfter, int count)
{
    BlendLoop(out, before, after, wBefore, wAfter, count);
}
__attribute__((target("avx512f"))) void ScaledAvx512(float* out, const double* shape, double value, int count)
{
    ScaledLoop(out, shape, value, count);
}

bool CpuHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

bool CpuHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

#endif // CHANNEL_X86_PATHS

// Indexed by TStreamPath, slowest first.
constexpr Kernel<TStreamPath, TLoops> kPaths[] = {
    {TStreamPath::Plain, "Plain", {&MultiplePlain, &BlendPlain, &ScaledPlain}, &AlwaysSupported},
#ifdef CHANNEL_X86_PATHS
    {TStreamPath::Avx, "Avx", {&MultipleAvx, &BlendAvx, &ScaledAvx}, &CpuHasAvx},
    {TStreamPath::Avx512, "Avx512", {&MultipleAvx512, &BlendAvx512, &ScaledAvx512}, &CpuHasAvx512},
#endif
};
using Paths = KernelChoice<kPaths>;

const TLoops& LoopsOf(TStreamPath path)
{
    const Paths::Entry* entry = Paths::Find(path);
    if (entry == nullptr)
        throw std::invalid_argument("this processor cannot run the requested path of the stream's loops");
    return entry->function;
}

} // namespace

const char* StreamPathName(TStreamPath path)
{
    return Paths::Name(path);
}

const std::vector<TStreamPath>& SupportedStreamPaths()
{
    return Paths::Supported();
}

TStreamPath ActiveStreamPath()
{
    return Paths::Chosen().id;
}

bool UseStreamPath(TStreamPath path)
{
    return Paths::Choose(path);
}

void AddMultiple(float* out, const float* shape, float factor, int count)
{
    Paths::Chosen().function.Multiple(out, shape, factor, count);
}

void AddBlend(float* out, const float* before, const float* after, float wBefore, float wAfter, int count)
{
    Paths::Chosen().function.Blend(out, before, after, wBefore, wAfter, count);
}

void AddScaled(float* out, const double* shape, double value, int count)
{
    Paths::Chosen().function.Scaled(out, shape, value, count);
}

void AddMultipleWith(TStreamPath path, float* out, const float* shape, float factor, int count)
{
    LoopsOf(path).Multiple(out, shape, factor, count);
}

void AddBlendWith(TStreamPath path, float* out, const float* before, const float* after, float wBefore, float wAfter,
                  int count)
{
    LoopsOf(path).Blend(out, before, after, wBefore, wAfter, count);
}

void AddScaledWith(TStreamPath path, float* out, const double* shape, double value, int count)
{
    LoopsOf(path).Scaled(out, shape, value, count);
}
