#!/usr/bin/env bash
# The Windows download: made by cpack from the windows build tree, listed and unpacked.
# Usage: windows_zip_test.sh CPACK CMAKE BUILD_DIR WORK_DIR; the zip lands in BUILD_DIR.
set -euo pipefail
cpack=$1 cmake=$2 build=$3 work=$4
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work" "$build"/timesquiz-*-win64.zip
mkdir -p "$work"

fail() {
  echo "windows zip test: $*" >&2
  exit 1
}

if ! "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$build" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack failed"
fi
zips=("$build"/timesquiz-*.zip)
((${#zips[@]} == 1)) || fail "expected one zip, found: ${zips[*]}"
zip=${zips[0]}
[[ $zip == "$build/timesquiz-1.0-win64.zip" ]] || fail "zip at $zip"

# One folder named after the version, and in it the game, the README and the licence: nothing
# from the build or the tests, and no Linux layout.
contents=$(cd "$work" && "$cmake" -E tar tf "$zip" | LC_ALL=C sort)
expected_contents='timesquiz-1.0-win64/LICENSE.txt
timesquiz-1.0-win64/README.txt
timesquiz-1.0-win64/timesquiz.exe'
[[ $contents == "$expected_contents" ]] ||
  fail "contents differ:"$'\n'"$contents"$'\n'"expected:"$'\n'"$expected_contents"

# Unpacked, they are the build's game and the sources' README and licence, byte for byte.
(cd "$work" && "$cmake" -E tar xf "$zip")
unpacked=$work/timesquiz-1.0-win64
cmp "$unpacked/timesquiz.exe" "$build/quiz/timesquiz.exe" || fail "timesquiz.exe is not the build's"
cmp "$unpacked/README.txt" "$source_dir/README.md" || fail "README.txt is not README.md"
cmp "$unpacked/LICENSE.txt" "$source_dir/LICENSE" || fail "LICENSE.txt is not LICENSE"
echo "windows zip test: $zip holds the game, the README and the licence"
