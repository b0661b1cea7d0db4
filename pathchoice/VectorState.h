#pragma once

// The upper halves of the vector registers. Code built for a wider instruction set
// leaves them in use unless it clears them on its way out, and while they are, every
// instruction of the baseline encoding (SSE, which most of this program's arithmetic is
// built as) pays for them: on the Intel cores measured each such instruction then waits
// for and merges the upper half of its register, until a wider instruction happens to
// overwrite the registers concerned. A loop of square roots ran 3.3 times slower, and
// SynthWave with noise, called after a repaint as Run calls it, 1.4 to 1.9 times. The
// compilers clear them at the end of every function they build for AVX, but libraries
// do not always: Qt 6.4's AVX2 fill, behind QImage::fill and every solid fill of a
// repaint, returns with them in use. So they are cleared wherever control comes back
// from such code, and the wide paths of the fade and the palette conversion clear them
// themselves rather than count on their compiler.

#include <optional>

// Clears the upper halves where the processor has them (x86-64 with AVX); does nothing
// anywhere else. Costs a cycle or so.
void ClearUpperVectorState();

// Whether the upper halves of the vector registers are in use right now; empty where
// the processor cannot say (no AVX, or not x86-64). For tests and benchmarks.
std::optional<bool> UpperVectorStateInUse();
