#!/usr/bin/env bash
# deb.sh CPACK BUILD VERSION: makes the Debian package from BUILD into a temporary folder
# and checks what it installs, what it asks apt for and what lintian makes of it.
set -euo pipefail
cpack=$1 build=$2 version=$3
. "$(dirname "$0")/lib.sh"
with_temp "$build"

if ! (cd "$tmp" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out") >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack -G DEB failed"
  finish
fi
deb=$tmp/out/eyediagram_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  fail "no $(basename "$deb"); cpack made: $(cd "$tmp/out" && ls)"
  finish
fi

# Everything under /usr, exactly the files an install makes, owned by root.
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 ~ /^-/ { print $6 }' <<<"$listing" | LC_ALL=C sort)
expected=$(expected_files | sed 's|^|./usr/|')
if [ "$actual" != "$expected" ]; then
  fail "the package's files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi
awk '$2 != "root/root" { bad = 1 } END { exit bad }' <<<"$listing" || fail "the package has files not owned by root"
for program in eyediagram eyediagram-snapshot; do
  grep -Eq "^-rwxr-xr-x .* \./usr/bin/$program\$" <<<"$listing" || fail "/usr/bin/$program is not executable in the package"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = eyediagram ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Section)" = science ] || fail "Section is $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Debian's own package checker: no error and no warning (its notes and pedantic
# remarks may stay). It exits 2 on such a finding and 1 when it cannot check at all; as
# root it wants to be told that is meant.
lintian_args=(--fail-on error,warning)
[ "$(id -u)" = 0 ] && lintian_args+=(--allow-root)
status=0
lintian "${lintian_args[@]}" "$deb" >"$tmp/lintian.log" 2>&1 || status=$?
if [ "$status" != 0 ] && [ "$status" != 2 ]; then
  cat "$tmp/lintian.log" >&2
  fail "lintian could not check $(basename "$deb") (exit status $status)"
elif [ "$status" = 2 ] || grep -Eq '^[EW]: ' "$tmp/lintian.log"; then
  grep -E '^[EW]: ' "$tmp/lintian.log" >&2 || cat "$tmp/lintian.log" >&2
  fail "lintian reports errors or warnings on $(basename "$deb")"
fi

depends=$(field Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g' | sort -u)
for package in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 fonts-liberation2; do
  grep -Fxq "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done

finish
