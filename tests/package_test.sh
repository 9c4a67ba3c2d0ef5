#!/usr/bin/env bash
# The Debian package: made by cpack from a build tree, looked through, checked by lintian, unpacked
# and played, all without installing it; a package for another architecture has its game played
# under the emulator the kernel runs for it.
# Usage: package_test.sh CPACK BUILD_DIR WORK_DIR LINK [ARCHITECTURE]; LINK says how the game is
# linked (static or dynamic), ARCHITECTURE is the package's, by default this machine's; the package
# lands in BUILD_DIR.
set -euo pipefail
cpack=$1 build=$2 work=$3 link=$4
architecture=${5:-$(dpkg --print-architecture)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work/root"

fail() {
  echo "package test: $*" >&2
  exit 1
}

source "$source_dir/tests/cpack_package.sh"
deb=$build/timesquiz_1.0_$architecture.deb
make_package DEB 'timesquiz_*.deb' "$(basename "$deb")"
[[ $(dpkg-deb -f "$deb" Architecture) == "$architecture" ]] ||
  fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"

# Exactly the game in /usr/games, its two manual pages gzipped, its copyright and changelog, its
# menu entry, metainfo and icons, and for a static game the lintian override that says why it is
# one, each owned by root and readable by all; no build or test files may slip in.
override_entries=
if [[ $link == static ]]; then
  override_entries='
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/timesquiz'
fi
contents=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}')
expected_contents='drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/games/
-rwxr-xr-x root/root ./usr/games/timesquiz
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/timesquiz.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/timesquiz/
-rw-r--r-- root/root ./usr/share/doc/timesquiz/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/timesquiz/copyright
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./usr/share/icons/hicolor/128x128/
drwxr-xr-x root/root ./usr/share/icons/hicolor/128x128/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/16x16/
drwxr-xr-x root/root ./usr/share/icons/hicolor/16x16/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/22x22/
drwxr-xr-x root/root ./usr/share/icons/hicolor/22x22/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/22x22/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/24x24/
drwxr-xr-x root/root ./usr/share/icons/hicolor/24x24/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/24x24/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/256x256/
drwxr-xr-x root/root ./usr/share/icons/hicolor/256x256/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/32x32/
drwxr-xr-x root/root ./usr/share/icons/hicolor/32x32/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/
drwxr-xr-x root/root ./usr/share/icons/hicolor/48x48/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/64x64/
drwxr-xr-x root/root ./usr/share/icons/hicolor/64x64/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/64x64/apps/timesquiz.png
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/timesquiz.svg'"$override_entries"'
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man6/
-rw-r--r-- root/root ./usr/share/man/man6/timesquiz.6.gz
drwxr-xr-x root/root ./usr/share/man/ru/
drwxr-xr-x root/root ./usr/share/man/ru/man6/
-rw-r--r-- root/root ./usr/share/man/ru/man6/timesquiz.6.gz
drwxr-xr-x root/root ./usr/share/metainfo/
-rw-r--r-- root/root ./usr/share/metainfo/example.c_seed_dd1c2171.timesquiz.metainfo.xml'
[[ $contents == "$expected_contents" ]] || fail "contents of the package:"$'\n'"$contents"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == timesquiz ]] || fail "Package: $(field Package)"
[[ $(field Section) == games ]] || fail "Section: $(field Section)"
[[ $(field Description) == "multiplication table quiz against the clock, in Russian"* ]] ||
  fail "Description: $(field Description)"
# dpkg-shlibdeps, not a hand-written list, names the libraries the binary links; a static game
# needs none.
depends=$(field Depends)
if [[ $link == static ]]; then
  [[ -z $depends ]] || fail "a static game's package depends on: $depends"
else
  for library in libc6 libstdc++6 libgcc-s1; do
    [[ $depends == *"$library (>= "* ]] || fail "Depends lacks $library: $depends"
  done
fi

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

# A static game asks for no dynamic loader, and every tag its package keeps follows its reason.
if [[ $link == static ]]; then
  ! readelf -lW "$root/usr/games/timesquiz" | grep -q 'program interpreter' ||
    fail "the static game asks for a dynamic loader"
  overrides=$root/usr/share/lintian/overrides/timesquiz
  awk '/^#/ { reason = 1; next } /^$/ { reason = 0; next } !reason { exit 1 }' "$overrides" ||
    fail "an override without its reason:"$'\n'"$(cat "$overrides")"
fi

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

# The menu entry and the metainfo pass the desktop's own checks, hints and pedantic notes aside;
# the entry names the game in both languages and starts it in a terminal, in the menu's Game and
# Education sections.
entry=$root/usr/share/applications/timesquiz.desktop
desktop-file-validate "$entry" >"$work/desktop.log" 2>&1 ||
  fail "desktop-file-validate:"$'\n'"$(cat "$work/desktop.log")"
if grep -v ': hint: ' "$work/desktop.log" | grep -q .; then
  fail "desktop-file-validate:"$'\n'"$(cat "$work/desktop.log")"
fi
for line in 'Name=Times Table Quiz' 'Name[ru]=Таблица умножения' 'Exec=timesquiz' 'Icon=timesquiz' \
  'Terminal=true' 'Categories=Game;Education;Math;KidsGame;'; do
  grep -qxF "$line" "$entry" || fail "the menu entry lacks $line"
done
for key in Comment 'Comment[ru]'; do
  awk -F= -v key="$key" '$1 == key && $2 != "" {found = 1} END {exit !found}' "$entry" ||
    fail "the menu entry lacks $key"
done
metainfo=$root/usr/share/metainfo/example.c_seed_dd1c2171.timesquiz.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli validate:"$'\n'"$(cat "$work/appstream.log")"
grep -q '<launchable type="desktop-id">timesquiz.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch timesquiz.desktop"

# Each PNG icon is drawn at the size its folder names; the scalable one is the game's drawing.
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x$size/apps/timesquiz.png
  [[ $(file -b "$png") == "PNG image data, $size x $size, "* ]] ||
    fail "icon in ${size}x$size: $(file -b "$png")"
done
cmp "$source_dir/web/icon.svg" "$root/usr/share/icons/hicolor/scalable/apps/timesquiz.svg" ||
  fail "the scalable icon is not web/icon.svg"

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

# Given the start line and no more, it asks the first question, whose operands were drawn and
# handed over, and ends with status 1 after one line end.
status=0
PATH=$root/usr/games timesquiz <<<'' >"$work/output" || status=$?
((status == 1)) || fail "exit status $status after the start line"
python3 -c 'import json, re, sys
texts = json.load(open(sys.argv[1], encoding="utf-8"))
operand = "([0-9]|10)"
question = re.escape(texts["question"]).replace(r"\{number\}", "1")
question = question.replace(r"\{x\}", operand).replace(r"\{y\}", operand)
start = re.escape(texts["banner"] + texts["startPrompt"])
output = open(sys.argv[2], encoding="utf-8").read()
sys.exit(re.fullmatch(start + question + "\n", output) is None)' \
  "$source_dir/tests/game_texts.json" "$work/output" ||
  fail "output after the start line:"$'\n'"$(cat "$work/output")"
echo "package test: $deb passed"
