#!/usr/bin/env bash
# The Debian package: made by cpack from a build tree, unpacked, looked through and played.
# Usage: package_test.sh CPACK BUILD_DIR WORK_DIR
set -euo pipefail
cpack=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work/root"

fail() {
  echo "package test: $*" >&2
  exit 1
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack failed"
fi
debs=("$work"/timesquiz_*.deb)
((${#debs[@]} == 1)) || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"

# Exactly the game and its two manual pages; no build or test files may slip in.
files=$(cd "$work/root" && find . -type f | sort)
expected_files='./usr/bin/timesquiz
./usr/share/man/man6/timesquiz.6
./usr/share/man/ru/man6/timesquiz.6'
[[ $files == "$expected_files" ]] || fail "files in the package:"$'\n'"$files"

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

for page in usr/share/man/man6/timesquiz.6 usr/share/man/ru/man6/timesquiz.6; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$page renders with warnings:"$'\n'"$warnings"
done

# With its input closed, the unpacked quiz shows the banner and the start prompt, and ends
# with status 1 after one line end.
status=0
"$work/root/usr/bin/timesquiz" <&- >"$work/output" || status=$?
((status == 1)) || fail "exit status $status with closed input"
cat >"$work/expected" <<'TEXT'
╔══════════════════════════════════════════════════════════╗
║ Проверка знания таблицы умножения                        ║
║                                                          ║
║ Версия 1.0                                               ║
╟──────────────────────────────────────────────────────────╢
║ Задача - решать предложенные примеры и набрать 50 баллов ║
╚══════════════════════════════════════════════════════════╝

Начинаем?
Нажмите Enter для продолжения или Ctrl+C для выхода

TEXT
cmp "$work/expected" "$work/output" || fail "output with closed input:"$'\n'"$(cat "$work/output")"
echo "package test: $(basename "$deb") passed"
