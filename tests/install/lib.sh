# Shared by the install tests: a temporary folder removed on exit, failures counted and
# printed, and the build's install_manifest.txt (which every install into the build
# writes) put back as it was, so a test leaves nothing behind.

set -euo pipefail
unset DESTDIR

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# finish: the test's verdict; call last.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# with_temp BUILD: makes $tmp and arranges for it and BUILD's manifest to be cleaned up.
with_temp() {
  manifest_build=$1
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/eyediagram-install-XXXXXX")
  if [ -e "$manifest_build/install_manifest.txt" ]; then
    cp -p "$manifest_build/install_manifest.txt" "$tmp/.saved_manifest"
  fi
  trap cleanup EXIT
}

cleanup() {
  if [ -e "$tmp/.saved_manifest" ]; then
    cp -p "$tmp/.saved_manifest" "$manifest_build/install_manifest.txt"
  else
    rm -f "$manifest_build/install_manifest.txt"
  fi
  rm -rf "$tmp"
}

# The files an install puts under its prefix, one path a line, sorted.
expected_files() {
  printf '%s\n' \
    bin/eyediagram \
    bin/eyediagram-snapshot \
    share/applications/eyediagram.desktop \
    share/doc/eyediagram/changelog.gz \
    share/doc/eyediagram/copyright \
    share/eyediagram/palettes/amber.pal \
    share/eyediagram/palettes/cyan.pal \
    share/eyediagram/palettes/green.pal \
    share/eyediagram/palettes/thermal.pal \
    share/eyediagram/sweep-array.sbatch \
    share/icons/hicolor/scalable/apps/eyediagram.svg \
    share/man/man1/eyediagram-snapshot.1.gz \
    share/man/man1/eyediagram.1.gz | LC_ALL=C sort
}
