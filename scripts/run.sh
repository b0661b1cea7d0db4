#!/usr/bin/env bash
# Sets the machine up, builds the release program into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DEYEDIAGRAM_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display (DISPLAY is not set): start it under a virtual one with: xvfb-run -a build/eyediagram" >&2
  exit 1
fi
exec build/eyediagram
