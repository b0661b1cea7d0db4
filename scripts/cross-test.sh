#!/usr/bin/env bash
# Builds the raster library (with pathchoice/, through which it chooses its paths) and its
# tests for aarch64 with Debian's cross compiler into build-aarch64/ and runs them there
# under qemu-user: the library promises to need no more than the standard library, so it
# has to build, pick its plain paths and pass off x86-64 too.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-aarch64
cmake -S tests/cross -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)"

# Built for ARM, and without any of the x86 paths.
binary=$build/raster_tests
kind=$(file -b "$binary")
if [[ $kind != *"ARM aarch64"* ]]; then
  echo "FAIL: $binary is not an aarch64 program: $kind" >&2
  exit 1
fi
depfiles=("$build"/raster/CMakeFiles/raster.dir/*.o.d "$build"/pathchoice/CMakeFiles/pathchoice.dir/*.o.d)
if [ ! -f "${depfiles[0]}" ]; then
  echo "FAIL: no dependency files for the raster library in $build" >&2
  exit 1
fi
if grep -l 'immintrin\.h' "${depfiles[@]}"; then
  echo "FAIL: these sources include the x86 intrinsics for aarch64" >&2
  exit 1
fi
if aarch64-linux-gnu-nm -C "$build/raster/libraster.a" "$build/pathchoice/libpathchoice.a" | grep -Ei 'sse|avx'; then
  echo "FAIL: the aarch64 libraries hold x86 paths" >&2
  exit 1
fi
echo "$binary: $kind"

# -V shows the emulator in the test command, and GoogleTest's summary.
(cd "$build" && ctest --output-on-failure -V)
