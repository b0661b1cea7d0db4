#!/usr/bin/env bash
# Sets the machine up, builds the release program into build/ and starts it. Without a
# display it draws the eye diagram after 40 frames into build/eye-diagram.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DEYEDIAGRAM_TESTS=OFF -DEYEDIAGRAM_WERROR=OFF >/dev/null
cmake --build build -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  build/eyediagram-snapshot 40 build/eye-diagram.png
  echo "No display here, so the eye diagram after 40 frames is in: $PWD/build/eye-diagram.png"
  echo "To watch it live, run build/eyediagram on a desktop, or here under a virtual display: xvfb-run -a build/eyediagram"
  exit 0
fi
exec build/eyediagram
