#!/usr/bin/env bash
# cmake --install into a fresh prefix: exactly the expected files, in their
# standard places; the desktop entry and the metainfo pass their validators
# and agree with each other; every icon has the size its folder names; the
# manual page reads without warnings and names every option the program
# offers; the copyright file names the licence the metainfo states.
# Usage: check_install.sh <cmake> <build dir> <expected file list>
set -euo pipefail
cmake=$1 build=$2 expected=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
diff -u "$expected" <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) \
  || fail "installed files differ from the expected list"

desktop=$(echo "$prefix"/share/applications/*.desktop)
metainfo=$(echo "$prefix"/share/metainfo/*.metainfo.xml)
id=$(basename "$desktop" .desktop)
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The one pedantic note left is explained in the metainfo itself.
notes=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1 | grep -E '^[EWIP]: ' || true)
[ "$(echo "$notes" | grep -vc 'cid-contains-uppercase-letter')" = 0 ] || fail "appstreamcli notes: $notes"

key() { grep -E "^$1=" "$desktop" | head -n 1 | cut -d= -f2-; }
[ "$(key Name)" = Quillon ] || fail "Name"
[ -n "$(key 'Comment')" ] || fail "English comment missing"
[ -n "$(key 'Comment\[zh_CN\]')" ] || fail "Chinese comment missing"
[[ ";$(key Categories)" == *";Development;"* ]] || fail "Categories lack Development"
[[ ";$(key Categories)" == *";Electronics;"* ]] || fail "Categories lack Electronics"
[ -x "$prefix/bin/$(key Exec)" ] || fail "Exec does not name the installed program"
[ "$(key Icon)" = "$id" ] || fail "Icon is not the installed icon's name"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id differs from the desktop entry's"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "launchable"
for tag in summary description screenshot content_rating project_license metadata_license; do
  grep -q "<$tag" "$metainfo" || fail "metainfo lacks $tag"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for icon in "$prefix"/share/icons/hicolor/*/apps/"$id".png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "${w}x${h}" = "$size" ] || fail "$icon is ${w}x${h}"
done
# The manual page: no warnings from man, and each long option of --help.
man=$prefix/share/man/man1/quillon.1.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$man" 2>/dev/null)
options=$("$prefix/bin/quillon" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "quillon --help names no option"
for option in $options; do
  grep -qF -- "$option" <<<"$page" || fail "the manual page lacks $option"
done

# The copyright file: machine-readable, under the licence of the metainfo.
copyright=$prefix/share/doc/quillon/copyright
licence=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$metainfo")
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  || fail "copyright is not machine-readable"
grep -qx "License: $licence" "$copyright" || fail "copyright does not name $licence"
echo "install: OK ($id)"
