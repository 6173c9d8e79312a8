#!/usr/bin/env bash
# Builds the Debian package with CPack into a scratch folder and inspects it
# without installing anything: its files are the installed files under /usr;
# its control fields name the package, version, architecture and the
# dependencies worked out from the binary plus the CJK font; its changelog
# heads with its version; lintian finds no error and no warning.
# Usage: check_package.sh <cpack> <build dir> <expected file list> <version>
set -euo pipefail
cpack=$1 build=$2 expected=$3 version=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "expected one .deb, got: ${debs[*]}"
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "quillon_${version}_${arch}.deb" ] || fail "file name $(basename "$deb")"

diff -u <(sed 's|^|./usr/|' "$expected") \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort) \
  || fail "package files differ from the installed files"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillon ] || fail "Package"
[ "$(field Version)" = "$version" ] || fail "Version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture"
[ -n "$(field Maintainer)" ] || fail "Maintainer"
[ -n "$(field Description)" ] || fail "Description"
depends=$(field Depends)
for dep in fonts-noto-cjk qt6-translations-l10n libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6xml6 libqt6serialport6; do
  [[ ", $depends," == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done

# The changelog's newest entry is this version; compressed without a name
# or time inside (gzip -n), as lintian wants.
changelog=$out/changelog.Debian.gz
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quillon/changelog.Debian.gz >"$changelog"
head -n 1 < <(gzip -dc "$changelog") | grep -qF "quillon ($version) " || fail "changelog does not start with $version"
[ "$(od -An -tu1 -j4 -N4 "$changelog" | tr -d ' ')" = 0000 ] || fail "changelog.Debian.gz carries a time stamp"

command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps)"
lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || { cat "$out/lintian.log"; fail "lintian"; }
echo "package: OK ($depends)"
