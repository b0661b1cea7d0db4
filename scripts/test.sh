#!/usr/bin/env bash
# Sets the machine up and runs every test headless twice: on the release build users get
# (build-release/), then with AddressSanitizer and UndefinedBehaviorSanitizer (build-test/).
# Both treat warnings as errors. In between, the raster tests built for aarch64 run under
# qemu-user (build-aarch64/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DEYEDIAGRAM_WERROR=ON >/dev/null
cmake --build build-release -j"$(nproc)"
(cd build-release && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

bash scripts/cross-test.sh

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DEYEDIAGRAM_SANITIZE=ON -DEYEDIAGRAM_WERROR=ON >/dev/null
cmake --build build-test -j"$(nproc)"
cd build-test
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
