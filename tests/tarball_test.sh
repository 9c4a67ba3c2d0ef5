#!/usr/bin/env bash
# The download for older systems: looked through, then a whole game played with its game in a
# chroot of an older Debian, whose C library is older than the Debian package's game needs, or,
# for another machine's, under the emulator.
# Usage: tarball_test.sh TARBALL KERNEL WORK_DIR chroot OLD_ROOT
#        tarball_test.sh TARBALL KERNEL WORK_DIR emulator COMMAND...
#   KERNEL: the oldest kernel the game must say it runs on, as its ELF note gives it (3.2.0);
#   OLD_ROOT: where the older Debian is bootstrapped once and then kept, as it takes half a minute;
#   COMMAND: the emulator that runs the game, with its options.
set -euo pipefail
tarball=$1 kernel=$2 work=$3 place=$4
shift 4
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# The older release: Debian 11, whose C library (2.31) lacks the 2.34 that the package's game needs.
release=bullseye

fail() {
  echo "tarball test: $*" >&2
  exit 1
}

name=$(basename "$tarball" .tar.gz)
rm -rf "$work"
mkdir -p "$work"

# One folder, named after the tarball, of files owned by root that only root may change.
contents=$(tar -tvzf "$tarball" | awk '{print $1, $2, $6}')
expected_contents="drwxr-xr-x 0/0 $name/
-rw-r--r-- 0/0 $name/LICENSE
-rw-r--r-- 0/0 $name/README
-rwxr-xr-x 0/0 $name/timesquiz
-rw-r--r-- 0/0 $name/timesquiz.6
-rw-r--r-- 0/0 $name/timesquiz.ru.6"
[[ $contents == "$expected_contents" ]] || fail "contents of $tarball:"$'\n'"$contents"
tar -xzf "$tarball" -C "$work"
folder=$work/$name

# The game asks nothing of the system it lands on: no dynamic loader, no shared library, and a
# kernel no newer than the oldest one its C library runs on.
headers=$(readelf -lW "$folder/timesquiz")
grep -q 'INTERP' <<<"$headers" && fail "the game asks for a dynamic loader:"$'\n'"$headers"
grep -q 'DYNAMIC' <<<"$headers" && fail "the game has a dynamic section:"$'\n'"$headers"
abi=$(readelf -n "$folder/timesquiz" | sed -n 's/^ *OS: Linux, ABI: //p')
[[ $abi == "$kernel" ]] || fail "the game wants kernel $abi, not $kernel"

cmp "$source_dir/LICENSE" "$folder/LICENSE" || fail "LICENSE differs from the project's"
# The README names this very download and its folder, and the manual pages it holds, in both
# languages, within 80 columns.
readme=$folder/README
grep -qF "tar -xzf $name.tar.gz" "$readme" || fail "the README does not unpack $name.tar.gz"
grep -qF "./$name/timesquiz" "$readme" || fail "the README does not start ./$name/timesquiz"
for page in timesquiz.6 timesquiz.ru.6; do
  grep -qF "man -l $name/$page" "$readme" || fail "the README does not show $page"
done
grep -qF "install -D $name/timesquiz ~/.local/bin/timesquiz" "$readme" ||
  fail "the README does not install the game"
grep -qF "kernel ${kernel%.0} or newer" "$readme" || fail "the README does not promise kernel $kernel"
grep -q '@' "$readme" && fail "the README has a placeholder left: $(grep '@' "$readme")"
width=$(LC_ALL=C.UTF-8 wc -L <"$readme")
((width <= 80)) || fail "the README is $width columns wide"
for page in timesquiz.6 timesquiz.ru.6; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$folder/$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "$page renders with warnings:"$'\n'"$warnings"
done

play() {
  python3 "$source_dir/tests/play_whole_game.py" "$source_dir/tests/game_texts.json" "$@"
}
if [[ $place == emulator ]]; then
  play "$@" "$folder/timesquiz" || fail "the game under $*"
  echo "tarball test: $tarball passed under $*"
  exit 0
fi
[[ $place == chroot ]] || fail "no place to play: $place"
old_root=$1

# The older Debian, minimal, from the mirror this machine's own packages come from; made once
# and kept, and made again only if a run was cut short before it was whole.
((EUID == 0)) || fail "a chroot needs root"
if [[ ! -e $old_root/.whole ]]; then
  mirror=$(grep -ohE 'https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1 || true)
  rm -rf "$old_root"
  debootstrap --variant=minbase "$release" "$old_root" "${mirror:-http://deb.debian.org/debian}" \
    >"$work/debootstrap.log" 2>&1 || fail "debootstrap:"$'\n'"$(tail -n 20 "$work/debootstrap.log")"
  # The packages it was made from are of no more use, and would only fill the build folder.
  rm -f "$old_root"/var/cache/apt/archives/*.deb
  touch "$old_root/.whole"
fi
libc=$(chroot "$old_root" getconf GNU_LIBC_VERSION)
[[ $libc == 'glibc 2.31' ]] || fail "the older Debian has $libc"

# Unpacked there as its README says, the game plays a whole game.
rm -rf "$old_root/tmp/$name"
tar -xzf "$tarball" -C "$old_root/tmp"
play chroot "$old_root" "/tmp/$name/timesquiz" || fail "the game in Debian 11's chroot"
echo "tarball test: $tarball passed in Debian 11's chroot"
