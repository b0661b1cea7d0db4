#!/usr/bin/env bash
# Sets the machine up, builds the release program into build/ and starts it. Without a
# display it draws the eye diagram after 40 frames into build/eye-diagram.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DEYEDIAGRAM_TESTS=OFF -DEYEDIAGRAM_BENCH=OFF -DEYEDIAGRAM_WERROR=OFF >/dev/null
cmake --build build -j"$(nproc)"

# Whether a window can be shown here: a Wayland compositor's socket, or an X display that
# answers. QT_QPA_PLATFORM does not decide it: "offscreen" opens fine and shows nothing.
display_opens() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket
    [ -S "$socket" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if ! display_opens; then
  env -u QT_QPA_PLATFORM build/eyediagram-snapshot 40 build/eye-diagram.png
  echo "No display here, so the eye diagram after 40 frames is in: $PWD/build/eye-diagram.png"
  echo "To watch it live, run build/eyediagram on a desktop, or here under a virtual display: xvfb-run -a build/eyediagram"
  exit 0
fi
case "${QT_QPA_PLATFORM:-}" in
  offscreen* | minimal*) unset QT_QPA_PLATFORM ;; # platforms that show no window
esac
exec build/eyediagram
