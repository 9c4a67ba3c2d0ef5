#!/usr/bin/env bash
# The Windows download: made by cpack from the windows build tree, listed and unpacked; its
# README and licence read as Notepad would, and the game's version, manifest and icon read back.
# Usage: windows_zip_test.sh CPACK CMAKE WINDRES ARCH BUILD_DIR WORK_DIR, where ARCH is the
# build's, win64 or win32; the zip lands in BUILD_DIR.
set -euo pipefail
cpack=$1 cmake=$2 windres=$3 arch=$4 build=$5 work=$6
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "windows zip test: $*" >&2
  exit 1
}

# Which Windows the README says the zip is for, in Russian and in English.
case $arch in
win64)
  needs_ru='64-разрядная Windows 7 SP1 или новее (8, 8.1, 10, 11).'
  needs_en='64-bit Windows 7 SP1 or later (8, 8.1, 10, 11).'
  ;;
win32)
  needs_ru='32-разрядная Windows 7 SP1 или новее (8, 8.1, 10); на 64-разрядной
Windows эта сборка тоже работает.'
  needs_en='32-bit Windows 7 SP1 or later (8, 8.1, 10); this build runs on 64-bit
Windows too.'
  ;;
*) fail "no architecture $arch" ;;
esac
folder=timesquiz-1.0-$arch

source "$source_dir/tests/cpack_package.sh"
make_package ZIP 'timesquiz-*.zip' "$folder.zip"
zip=$build/$folder.zip

# One folder named after the version, and in it the game, the README and the licence: nothing
# from the build or the tests, and no Linux layout.
contents=$(cd "$work" && "$cmake" -E tar tf "$zip" | LC_ALL=C sort)
expected_contents="$folder/LICENSE.txt
$folder/README.txt
$folder/timesquiz.exe"
[[ $contents == "$expected_contents" ]] ||
  fail "contents differ:"$'\n'"$contents"$'\n'"expected:"$'\n'"$expected_contents"

# Unpacked, the game is the build's, byte for byte.
(cd "$work" && "$cmake" -E tar xf "$zip")
unpacked=$work/$folder
cmp "$unpacked/timesquiz.exe" "$build/quiz/timesquiz.exe" || fail "timesquiz.exe is not the build's"

# The README and the licence show their lines in every Notepad, old ones too: every line, the
# last one included, ends in CR LF, and no CR stands anywhere else.
for name in README.txt LICENSE.txt; do
  file=$unpacked/$name
  [[ $(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n') == 0d0a ]] ||
    fail "$name does not end with CR LF"
  bare=$(LC_ALL=C grep -c -v $'\r$' "$file" || true)
  ((bare == 0)) || fail "$name has $bare lines that end in a bare LF"
  (($(tr -cd '\r' <"$file" | wc -c) == $(tr -cd '\n' <"$file" | wc -c))) ||
    fail "$name has a CR that does not end a line"
done
# Without the CRs the licence is LICENSE, byte for byte.
tr -d '\r' <"$unpacked/LICENSE.txt" | cmp - "$source_dir/LICENSE" ||
  fail "LICENSE.txt without its CRs is not LICENSE"

# The README is the Windows one, as every Notepad reads it right: UTF-8 with a byte-order mark,
# none wider than an 80-column console. Without the mark and the CRs it is the sources' text
# with the version and the Windows it is for filled in.
readme=$unpacked/README.txt
[[ $(head -c 3 "$readme" | od -An -tx1 | tr -d ' \n') == efbbbf ]] ||
  fail "README.txt does not start with a UTF-8 byte-order mark"
text=$(tail -c +4 "$readme" | tr -d '\r')
iconv -f UTF-8 -t UTF-8 <<<"$text" >/dev/null || fail "README.txt is not UTF-8"
width=$(LC_ALL=C.UTF-8 wc -L <<<"$text")
((width <= 80)) || fail "README.txt has a line $width columns wide"
expected_text=$(sed 's/@PROJECT_VERSION@/1.0/g; s/@QUIZ_MSI_VERSION@/1.0.0/g' \
  "$source_dir/package/windows/README.txt")
expected_text=${expected_text/@QUIZ_WINDOWS_RU@/$needs_ru}
expected_text=${expected_text/@QUIZ_WINDOWS_EN@/$needs_en}
[[ $text == "$expected_text" ]] || fail "README.txt is not package/windows/README.txt for $arch"

# It names only files that are in the zip, or the four downloads a player chooses from: every
# name with an extension (a leading .\ is how PowerShell runs a program in the folder), and the
# licence under the name it has in the zip.
downloads='timesquiz-1.0-win64.zip
timesquiz-1.0-win32.zip
timesquiz-1.0.0-x64.msi
timesquiz-1.0.0-x86.msi'
in_zip=$(ls "$unpacked")
while read -r name; do
  name=${name#.\\}
  grep -qxF -- "$name" <<<"$in_zip"$'\n'"$downloads" ||
    fail "README.txt names $name, which is neither in the zip nor a download"
done < <(LC_ALL=C grep -oE '[A-Za-z0-9_./\\-]*[A-Za-z0-9_]\.[A-Za-z][A-Za-z0-9]{1,3}\b' <<<"$text")
if LC_ALL=C grep -nE '\bLICENSE\b($|[^.]|\.[^t])' <<<"$text"; then
  fail "README.txt names LICENSE, which the zip calls LICENSE.txt"
fi
for word in 'Windows 7 SP1' timesquiz.exe PowerShell '.\timesquiz.exe' '%ERRORLEVEL%' \
  '$LASTEXITCODE' Ctrl+C Ctrl+Z Восхитительно Отлично Хорошо Верно LICENSE.txt 'Group Policy' \
  'Program Files'; do
  grep -qF -- "$word" <<<"$text" || fail "README.txt does not mention $word"
done
# It tells, in both languages, which download fits which Windows, and how an administrator
# installs and uninstalls the installer silently; what the words of a line do: the first one
# answers, one without digits counts as 0, and a second one answers the next question at once,
# without its first character; and that the summary's line of wrong answers is there only after
# one. Its lines are joined, as a sentence may break anywhere.
sentences=$(tr -s ' \n' '  ' <<<"$text")
while read -r fact; do
  grep -qF -- "$fact" <<<"$sentences" || fail "README.txt does not say: $fact"
done <<'EOF'
timesquiz-1.0-win64.zip архив для 64-разрядной Windows
timesquiz-1.0-win32.zip архив для 32-разрядной Windows
timesquiz-1.0.0-x64.msi установщик для 64-разрядной Windows
timesquiz-1.0.0-x86.msi установщик для 32-разрядной Windows
32-разрядные архив и установщик работают и на 64-разрядной Windows
установить: msiexec /i timesquiz-1.0.0-x64.msi /qn
удалить: msiexec /x timesquiz-1.0.0-x64.msi /qn
На 32-разрядной Windows то же делают с timesquiz-1.0.0-x86.msi
timesquiz-1.0-win64.zip a zip for 64-bit Windows
timesquiz-1.0-win32.zip a zip for 32-bit Windows
timesquiz-1.0.0-x64.msi an installer for 64-bit Windows
timesquiz-1.0.0-x86.msi an installer for 32-bit Windows
The 32-bit zip and installer run on 64-bit Windows too
install: msiexec /i timesquiz-1.0.0-x64.msi /qn
uninstall: msiexec /x timesquiz-1.0.0-x64.msi /qn
On 32-bit Windows the same is done with timesquiz-1.0.0-x86.msi
Ответом служит первое слово строки
слово без цифр считается ответом 0
Второе слово в той же строке сразу, не дожидаясь Enter, отвечает на следующий пример
без своего первого символа: строка "21 34" даёт ответ 21, а следующему примеру — ответ 4
сколько ответов было неверных (эта строка есть, только если неверный ответ был)
The first word on the line is the answer
a word without digits counts as 0
A second word on the same line answers the next question at once, without waiting for Enter
without its first character: the line "21 34" answers 21, then 4 to the next question
how many answers were wrong (a line that is there only when there was a wrong answer)
EOF

# The game says what it is: its version information, read back from the executable, carries
# the project's version and the licence; it has its icon and its manifest, which names every
# Windows from 7 on. Its header and imports are the test windows_exe's.
resources=$("$windres" --input-format=coff --output-format=rc -i "$unpacked/timesquiz.exe") ||
  fail "timesquiz.exe has no resources"
version_lines='FILEVERSION 1, 0, 0, 0
PRODUCTVERSION 1, 0, 0, 0'
[[ $(grep -E '^ *(FILE|PRODUCT)VERSION ' <<<"$resources" | sed 's/^ *//') == "$version_lines" ]] ||
  fail "timesquiz.exe has no version 1.0:"$'\n'"$resources"
for value in '"FileVersion", "1.0"' '"ProductVersion", "1.0"' '"ProductName", "timesquiz"' \
  '"OriginalFilename", "timesquiz.exe"' 'MIT License.' 'BLOCK "041904B0"' \
  '"Translation", 0x419, 1200, 0x409, 1200'; do
  grep -qF -- "$value" <<<"$resources" || fail "timesquiz.exe's version information lacks $value"
done
grep -qF "Copyright (c) $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" <<<"$resources" ||
  fail "timesquiz.exe's copyright is not LICENSE's"
# Its icon holds the sizes Explorer, the taskbar and the console ask for, 16, 32, 48 and 256
# pixels square, each in 32-bit colour with transparency. windres lists each image of the icon
# group by its width and height as octal bytes, 256 written as 0.
element='^ *"\\\([0-7]*\)\\\([0-7]*\)\\000\\000", 1, \([0-9]*\),.*'
icon_images=$(sed -n "/^1 14 /,/^END/s/$element/\\1 \\2 \\3/p" <<<"$resources")
[[ $icon_images == $'020 020 32\n040 040 32\n060 060 32\n000 000 32' ]] ||
  fail "timesquiz.exe's icon is not 16, 32, 48 and 256 pixels in 32 bits:"$'\n'"$icon_images"
# The images themselves, by the first 26 bytes of each: 16 to 48 pixels as bitmaps (a 40-byte
# header, the width, twice the height for the mask, one plane, 32 bits, no compression, four
# bytes a pixel), and 256 as a PNG of 8-bit RGBA (its signature, then its header's width,
# height, depth and colour type), which keeps the executable small.
images=
while read -r name; do
  wrestool -x --raw --type=3 --name="$name" "$unpacked/timesquiz.exe" >"$work/icon-image"
  images+="$(head -c 26 "$work/icon-image" | od -An -tx1 | tr -d ' \n')"$'\n'
done < <(wrestool -l --type=3 "$unpacked/timesquiz.exe" |
  sed -n 's/^--type=3 --name=\([0-9]*\) .*/\1/p')
[[ $images == "\
2800000010000000200000000100200000000000000400000000
2800000020000000400000000100200000000000001000000000
2800000030000000600000000100200000000000002400000000
89504e470d0a1a0a0000000d4948445200000100000001000806
" ]] || fail "timesquiz.exe's icon images are not bitmaps of 16 to 48 and a PNG of 256:" \
  $'\n'"$images"
grep -qE '^1 24 ' <<<"$resources" || fail "timesquiz.exe has no manifest"
for value in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a asInvoker; do
  grep -qF -- "$value" <<<"$resources" || fail "timesquiz.exe's manifest lacks $value"
done
echo "windows zip test: $zip holds the game with its version, the Windows README and the licence"
