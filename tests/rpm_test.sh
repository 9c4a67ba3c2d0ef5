#!/usr/bin/env bash
# The RPM: made by cpack from a build tree, checked by rpmlint, compared with the Debian package
# the package test made, installed into a scratch root, played from there and removed again.
# Usage: rpm_test.sh CPACK BUILD_DIR WORK_DIR RPM_ARCH [EMULATOR...]; the package lands in
# BUILD_DIR; another machine's game is played under EMULATOR, the emulator and its options.
set -euo pipefail
cpack=$1 build=$2 work=$3 arch=$4
shift 4
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "rpm test: $*" >&2
  exit 1
}

source "$source_dir/tests/cpack_package.sh"
package=$build/timesquiz-1.0-1.$arch.rpm
make_package RPM 'timesquiz-*.rpm' "$(basename "$package")"

# rpmlint finds no error but the signature, which a distribution's build service adds.
rpmlint "$package" >"$work/rpmlint.log" 2>&1 || true
if grep ': E: ' "$work/rpmlint.log" | grep -qv ': E: no-signature$'; then
  fail "rpmlint:"$'\n'"$(cat "$work/rpmlint.log")"
fi

query() { rpm -qp --qf "$1" "$package"; }
[[ $(query '%{NAME} %{VERSION}-%{RELEASE} %{ARCH}') == "timesquiz 1.0-1 $arch" ]] ||
  fail "package is $(query '%{NAME} %{VERSION}-%{RELEASE} %{ARCH}')"
[[ $(query '%{LICENSE}') == MIT ]] || fail "License: $(query '%{LICENSE}')"
[[ $(query '%{SUMMARY}') == 'Multiplication table quiz against the clock, in Russian' ]] ||
  fail "Summary: $(query '%{SUMMARY}')"
[[ $(query '%{DESCRIPTION}') == 'A console game that asks the products of two numbers'* ]] ||
  fail "Description: $(query '%{DESCRIPTION}')"
[[ $(rpm -qpL "$package") == /usr/share/doc/timesquiz/copyright ]] ||
  fail "licence files: $(rpm -qpL "$package")"
# The game's libraries come from its links, as the Debian package's Depends do.
requires=$(rpm -qpR "$package")
for library in 'libc.so.6(GLIBC_2.34)' 'libstdc++.so.6()' 'libgcc_s.so.1()'; do
  grep -qF "$library" <<<"$requires" || fail "Requires lacks $library:"$'\n'"$requires"
done

# Installed into a scratch root, it lays down the Debian package's files, the same bytes, and the
# game's name in /usr/bin, which Fedora's and RED OS's PATH has and /usr/games is not in. Only
# the game's own folders are its: the system's are left to the system's packages.
root=$work/root
# Debian's rpm keeps its database in root's home; the scratch root's is where an RPM system has it.
inroot() { rpm --root "$root" --dbpath /var/lib/rpm "$@" 2> >(grep -v '^rpm: ' >&2); }
inroot --initdb
# rpm installs another machine's package only when told to.
options=(--nodeps)
[[ $arch == "$(uname -m)" ]] || options+=(--ignorearch)
inroot "${options[@]}" -i "$package" || fail "rpm -i failed"
[[ $(inroot -q timesquiz) == "timesquiz-1.0-1.$arch" ]] || fail "not installed"
dpkg-deb -x "$build"/timesquiz_1.0_*.deb "$work/deb"
[[ $(readlink "$root/usr/bin/timesquiz") == ../games/timesquiz ]] ||
  fail "/usr/bin/timesquiz is not the game: $(ls -l "$root/usr/bin/timesquiz")"
diff -r --exclude=rpm --exclude=bin "$work/deb/usr" "$root/usr" >"$work/diff.log" ||
  fail "the RPM's files differ from the Debian package's:"$'\n'"$(cat "$work/diff.log")"
[[ $(rpm -qpl --qf '' "$package" | grep -c -x -e /usr -e /usr/share -e /usr/share/man \
  -e /usr/share/icons -e /usr/games -e /usr/bin) == 0 ]] || fail "the RPM owns a system folder"

# Found by its name in the scratch root's /usr/bin, the game plays a whole game.
game=$(PATH=$root/usr/bin command -v timesquiz) || fail "no timesquiz in /usr/bin"
python3 "$source_dir/tests/play_whole_game.py" "$source_dir/tests/game_texts.json" "$@" "$game" ||
  fail "the game from the scratch root"

inroot -e timesquiz || fail "rpm -e failed"
left=$(find "$root" -not -type d -not -path "$root/var/lib/rpm*")
[[ -z $left ]] || fail "files left after rpm -e:"$'\n'"$left"
echo "rpm test: $package passed"
