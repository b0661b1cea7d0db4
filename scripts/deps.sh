#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked:
#   deps.sh run   what building and running the program needs: the compiler, CMake, Qt,
#                 Eigen and the fonts the window is drawn in (the default)
#   deps.sh test  that, and what the tests need besides: GoogleTest, Google Benchmark, a
#                 virtual display, the package checks (lintian and its helpers), the
#                 aarch64 cross compiler and qemu-user, and a decimal-comma locale
set -euo pipefail

what=${1:-run}
run_packages=(cmake g++ make qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libeigen3-dev
              fonts-liberation2 fonts-dejavu-core x11-utils)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth lintian desktop-file-utils dpkg-dev file
               groff-base libxml2-utils python3 g++-aarch64-linux-gnu qemu-user locales)
case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers written for files and reports keep their point under a
# decimal-comma locale.
if [ "$what" = test ] && ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  locale-gen >/dev/null
fi
