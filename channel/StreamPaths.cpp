#include "StreamPaths.h"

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

inline void TappedLoop(double* __restrict out, const double* __restrict shape, double tap, int count)
{
    for (int j = 0; j < count; ++j)
        out[j] += tap * shape[j];
}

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
void TappedPlain(double* out, const double* shape, double tap, int count)
{
    TappedLoop(out, shape, tap, count);
}

#ifdef PATH_CHOICE_X86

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
__attribute__((target("avx"))) void TappedAvx(double* out, const double* shape, double tap, int count)
{
    TappedLoop(out, shape, tap, count);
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
__attribute__((target("avx512f"))) void TappedAvx512(double* out, const double* shape, double tap, int count)
{
    TappedLoop(out, shape, tap, count);
}

#endif // PATH_CHOICE_X86

// Indexed by TStreamPath, slowest first.
constexpr Path<TStreamPath, TStreamLoops> kPaths[] = {
    {TStreamPath::Plain, "Plain", {&MultiplePlain, &BlendPlain, &ScaledPlain, &TappedPlain}, ProcessorFeatures::None},
#ifdef PATH_CHOICE_X86
    {TStreamPath::Avx, "Avx", {&MultipleAvx, &BlendAvx, &ScaledAvx, &TappedAvx}, ProcessorFeatures::Avx},
    {TStreamPath::Avx512, "Avx512", {&MultipleAvx512, &BlendAvx512, &ScaledAvx512, &TappedAvx512}, ProcessorFeatures::Avx512f},
#endif
};

// Of internal linkage, so that the calls below inline it even where the library is built
// as position-independent code, which would otherwise leave room for another definition.
PathChoice<TStreamPath, TStreamLoops>& Paths()
{
    static PathChoice<TStreamPath, TStreamLoops> paths("Stream", kPaths);
    return paths;
}

} // namespace

PathChoice<TStreamPath, TStreamLoops>& StreamPaths()
{
    return Paths();
}

void AddMultiple(float* out, const float* shape, float factor, int count)
{
    Paths().Current().function.Multiple(out, shape, factor, count);
}

void AddBlend(float* out, const float* before, const float* after, float wBefore, float wAfter, int count)
{
    Paths().Current().function.Blend(out, before, after, wBefore, wAfter, count);
}

void AddScaled(float* out, const double* shape, double value, int count)
{
    Paths().Current().function.Scaled(out, shape, value, count);
}

void AddTapped(double* out, const double* shape, double tap, int count)
{
    Paths().Current().function.Tapped(out, shape, tap, count);
}
