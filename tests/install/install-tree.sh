#!/usr/bin/env bash
# install-tree.sh CMAKE BUILD SOURCE VERSION: installs BUILD into a temporary prefix and
# checks what lands there, as a desktop and a man reader would use it.
set -euo pipefail
cmake=$1 build=$2 source=$3 version=$4
. "$(dirname "$0")/lib.sh"
with_temp "$build"
prefix=$tmp/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
  finish
fi

# Exactly the shipped files, nothing from the tests or the benchmarks.
actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$(expected_files)" ]; then
  fail "installed files differ from the expected ones:"
  diff <(expected_files) <(echo "$actual") >&2 || true
fi

for program in eyediagram eyediagram-snapshot; do
  [ -f "$prefix/bin/$program" ] && [ -x "$prefix/bin/$program" ] || fail "bin/$program is not an executable file"
done
# The installed programs know only the installed palettes, not the build's source tree:
# its palette folder is not in them, nor among the definitions they were compiled with (a
# compiler may build a literal from pieces, which strings then never sees whole).
for program in eyediagram eyediagram-snapshot; do
  if strings "$prefix/bin/$program" | grep -F "$source/palettes" >/dev/null; then
    fail "bin/$program holds the source tree's palette folder $source/palettes"
  fi
done
defines=$(cat "$build"/app/CMakeFiles/*/flags.make "$build"/build.ninja 2>/dev/null | grep -E '^\s*(CXX_)?DEFINES\s*=' || true)
case $defines in
  *"$source/palettes"*) fail "the programs are compiled with the source tree's palette folder $source/palettes" ;;
esac
# The installed copy runs on its own, away from the build tree.
mkdir -m 700 "$tmp/runtime"
if ! QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/runtime "$prefix/bin/eyediagram-snapshot" 1 "$tmp/eye.png" >"$tmp/snapshot.log" 2>&1; then
  cat "$tmp/snapshot.log" >&2
  fail "installed eyediagram-snapshot 1 eye.png failed"
elif [ "$(head -c 8 "$tmp/eye.png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
  fail "installed eyediagram-snapshot wrote no PNG"
fi

# Found on the PATH without a display, the window names itself as the user would type it.
if message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$prefix/bin:$PATH" eyediagram 2>&1); then
  fail "installed eyediagram started without a display"
elif [ "$message" != "eyediagram: no display to open a window on (DISPLAY is not set); run it on a desktop, or under a virtual display: xvfb-run -a eyediagram" ]; then
  fail "installed eyediagram without a display says: $message"
fi

desktop=$prefix/share/applications/eyediagram.desktop
if [ -f "$desktop" ]; then
  if ! desktop-file-validate "$desktop" >"$tmp/validate.log" 2>&1 || grep -Eq 'error|warning' "$tmp/validate.log"; then
    cat "$tmp/validate.log" >&2
    fail "desktop-file-validate rejects eyediagram.desktop"
  fi
  for line in 'Type=Application' 'Name=Eye Diagram for EPR4' 'Exec=eyediagram' 'Icon=eyediagram' 'Terminal=false'; do
    grep -Fxq "$line" "$desktop" || fail "eyediagram.desktop lacks the line $line"
  done
  # Menus file a program under each main category it names: exactly one, Science, so
  # that it shows once.
  main=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
    grep -Fx -e AudioVideo -e Audio -e Video -e Development -e Education -e Game -e Graphics \
      -e Network -e Office -e Science -e Settings -e System -e Utility | paste -sd ' ') || true
  [ "$main" = Science ] || fail "eyediagram.desktop's main categories are '$main', not just Science"
fi

icon=$prefix/share/icons/hicolor/scalable/apps/eyediagram.svg
if [ -f "$icon" ]; then
  root=$(xmllint --xpath 'count(/*[local-name()="svg" and namespace-uri()="http://www.w3.org/2000/svg"])' "$icon" 2>"$tmp/xmllint.log") || true
  [ "$root" = 1 ] || { cat "$tmp/xmllint.log" >&2; fail "eyediagram.svg is not an SVG document"; }
fi

for palette in amber cyan green thermal; do
  file=$prefix/share/eyediagram/palettes/$palette.pal
  [ -f "$file" ] || continue
  [ "$(stat -c %s "$file")" = 1024 ] || fail "$palette.pal is not 1024 bytes"
  cmp -s "$file" "$source/palettes/$palette.pal" || fail "installed $palette.pal differs from palettes/$palette.pal"
done

# The man pages and the changelog are gzipped the reproducible way: best compression,
# no name and no time in the header.
for file in "$prefix"/share/man/man1/*.gz "$prefix"/share/doc/eyediagram/changelog.gz; do
  [ -f "$file" ] || continue
  gzip -t "$file" 2>/dev/null || fail "${file#"$prefix"/} is not gzip data"
  [ "$(od -An -tx1 -j3 -N5 "$file" | tr -d ' \n')" = 0000000000 ] ||
    fail "${file#"$prefix"/} names a file or a time in its gzip header"
  gzip -dc "$file" | gzip -9n | cmp -s - "$file" ||
    fail "${file#"$prefix"/} is not what gzip -9n makes of its text"
done

for page in eyediagram eyediagram-snapshot; do
  gzipped=$prefix/share/man/man1/$page.1.gz
  [ -f "$gzipped" ] || continue
  file=$tmp/$page.1
  gzip -dc "$gzipped" >"$file"
  upper=$(echo "$page" | tr a-z A-Z)
  grep -Eq "^\.TH $upper 1 .*\"eyediagram $version\"" <<<"$(head -n 1 "$file")" || fail "$page.1 has no .TH header for $upper(1) version $version"
  # NAME is the section apropos and whatis read: "name \- summary" right below it.
  awk -v page="$page" '
    found { ok = index($0, page " \\- ") == 1; exit }
    /^\.SH NAME$/ { found = 1 }
    END { exit !ok }' "$file" || fail "$page.1 has no NAME section of the form '$page \\- summary'"
  grep -q '^\.SH SYNOPSIS$' "$file" || fail "$page.1 has no SYNOPSIS section"
  # Renders without a single roff warning.
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$file" 2>&1) || fail "groff cannot render $page.1"
  [ -z "$warnings" ] || fail "groff warns on $page.1: $warnings"
done
grep -q 'Load Palette\.\.\.' "$tmp/eyediagram.1" || fail "eyediagram.1 does not describe Load Palette..."
grep -q 'share/eyediagram/palettes' "$tmp/eyediagram.1" || fail "eyediagram.1 does not say where the palettes are"

# The copyright file in Debian's machine-readable form, under the licence in LICENSE.
copyright=$prefix/share/doc/eyediagram/copyright
if [ -f "$copyright" ]; then
  head -n 1 "$copyright" | grep -Fxq 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright does not start with the Format line"
  grep -Fxq 'Upstream-Name: eyediagram' "$copyright" || fail "copyright lacks Upstream-Name: eyediagram"
  grep -Fxq 'Files: *' "$copyright" || fail "copyright has no paragraph for Files: *"
  grep -Fxq "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
    fail "copyright's holder is not LICENSE's"
  # The terms, indented by one space with " ." for blank lines, are LICENSE's from
  # "Permission" on.
  terms=$(awk '/^License: MIT$/ { n++; next } n == 2' "$copyright" | sed 's/^ //; s/^\.$//')
  [ "$terms" = "$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")" ] ||
    fail "copyright's MIT terms differ from LICENSE's"
fi

# The Debian changelog's latest entry is this version's.
changelog=$prefix/share/doc/eyediagram/changelog.gz
if [ -f "$changelog" ]; then
  gzip -dc "$changelog" | head -n 1 | grep -Eq "^eyediagram \($version\) [a-z-]+; urgency=[a-z]+\$" ||
    fail "changelog.gz does not start with an entry for eyediagram $version"
fi

finish
