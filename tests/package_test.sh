#!/usr/bin/env bash
# The Debian package: made by cpack from a build tree, looked through, checked by lintian, unpacked
# and played, all without installing it.
# Usage: package_test.sh CPACK BUILD_DIR WORK_DIR; the package lands in BUILD_DIR.
set -euo pipefail
cpack=$1 build=$2 work=$3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work" "$build"/timesquiz_*.deb
mkdir -p "$work/root"

fail() {
  echo "package test: $*" >&2
  exit 1
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$build" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack failed"
fi
debs=("$build"/timesquiz_*.deb)
((${#debs[@]} == 1)) || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
[[ $deb == "$build/timesquiz_1.0_$(dpkg --print-architecture).deb" ]] || fail "package at $deb"

# Exactly the game in /usr/games, its two manual pages gzipped, its copyright and changelog, each
# owned by root and readable by all; no build or test files may slip in.
contents=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
expected_contents='drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/timesquiz
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/timesquiz/
-rw-r--r-- root/root ./usr/share/doc/timesquiz/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/timesquiz/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/timesquiz.6.gz
drwxr-xr-x root/root ./usr/share/man/ru/
drwxr-xr-x root/root ./usr/share/man/ru/man6/
-rw-r--r-- root/root ./usr/share/man/ru/man6/timesquiz.6.gz'
[[ $contents == "$expected_contents" ]] || fail "contents of the package:"$'\n'"$contents"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == timesquiz ]] || fail "Package: $(field Package)"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
[[ $(field Description) == "multiplication table quiz against the clock, in Russian"* ]] ||
  fail "Description: $(field Description)"
# dpkg-shlibdeps, not a hand-written list, names the libraries the binary links.
depends=$(field Depends)
for library in libc6 libstdc++6 libgcc-s1; do
  [[ $depends == *"$library (>= "* ]] || fail "Depends lacks $library: $depends"
done

# Debian's own checks, the pedantic and informational ones included. A tag kept on purpose is
# overridden in the package itself, with its reason. Its temporary files go with the test's own,
# rather than staying behind in /tmp after every run.
mkdir -p "$work/tmp"
if ! TMPDIR="$work/tmp" lintian --pedantic -I --fail-on error,warning,info,pedantic "$deb" \
  >"$work/lintian.log" 2>&1 ||
  grep -q '^[EWIP]: ' "$work/lintian.log"; then
  fail "lintian:"$'\n'"$(cat "$work/lintian.log")"
fi

dpkg-deb -x "$deb" "$work/root"
root=$work/root

# gzip -n leaves out the file's name and time, so that the same text always gives the same bytes.
for file in usr/share/man/man6/timesquiz.6.gz usr/share/man/ru/man6/timesquiz.6.gz \
  usr/share/doc/timesquiz/changelog.gz; do
  header=$(od -An -tx1 -N8 "$root/$file" | tr -d ' \n')
  [[ $header == 1f8b080000000000 ]] || fail "$file has a name or a time in its gzip header: $header"
done

# Each page renders without a warning and within 80 columns, in its own language.
declare -A heading=(
  [usr/share/man/man6/timesquiz.6.gz]=NAME
  [usr/share/man/ru/man6/timesquiz.6.gz]=ИМЯ
)
for page in "${!heading[@]}"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$page renders with warnings:"$'\n'"$warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/$page" 2>/dev/null | col -b)
  grep -qx "${heading[$page]}" <<<"$text" || fail "$page lacks its ${heading[$page]} section"
  grep -q '^ *timesquiz - ' <<<"$text" || fail "$page does not name timesquiz:"$'\n'"$text"
  width=$(LC_ALL=C.UTF-8 wc -L <<<"$text")
  ((width <= 80)) || fail "$page is $width columns wide at 80:"$'\n'"$text"
done

# The copyright file, in Debian's machine-readable format, carries LICENSE's grant word for word.
copyright=$root/usr/share/doc/timesquiz/copyright
format='Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
[[ $(head -n1 "$copyright") == "$format" ]] ||
  fail "copyright is not machine-readable: $(head -n1 "$copyright")"
grep -qx 'License: Expat' "$copyright" || fail "copyright names no Expat (MIT) licence"
# In it each line of the licence is indented, and an empty line is a lone dot.
carried=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2)
licence=$(sed -n '/^Permission/,$p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /')
[[ $carried == "$licence" ]] || fail "copyright's licence differs from LICENSE:"$'\n'"$carried"
zcat "$root/usr/share/doc/timesquiz/changelog.gz" | head -n1 | grep -q '^timesquiz (1\.0) ' ||
  fail "changelog: $(zcat "$root/usr/share/doc/timesquiz/changelog.gz" | head -n1)"

# Found by its name in /usr/games, the unpacked game shows the banner and the start
# prompt with its input closed, and ends with status 1 after one line end.
status=0
PATH=$root/usr/games timesquiz <&- >"$work/output" || status=$?
((status == 1)) || fail "exit status $status with closed input"
# Its texts are written once for every test, in game_texts.json.
python3 -c 'import json, sys
texts = json.load(open(sys.argv[1], encoding="utf-8"))
sys.stdout.buffer.write((texts["banner"] + texts["startPrompt"] + "\n").encode())' \
  "$source_dir/tests/game_texts.json" >"$work/expected"
cmp "$work/expected" "$work/output" || fail "output with closed input:"$'\n'"$(cat "$work/output")"
echo "package test: $deb passed"
