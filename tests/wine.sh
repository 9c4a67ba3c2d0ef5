#!/bin/sh
# Runs a command (wine, wineboot, wineserver) in a Windows build's own Wine prefix, headless;
# or brings that Wine up for a run of tests and down after it, or says what it is doing.
# Usage: tests/wine.sh ARCH COMMAND [ARGUMENT...] | ARCH up | ARCH down | ARCH status
# ARCH is the Windows build's: win64, whose prefix is build/windows/wine in the source tree, or
# win32, whose prefix is build/windows-x86/wine; QUIZ_WINE_PREFIX, when set, names another one,
# such as a test's own.
set -e
# Each architecture's programs start with its own loader. /usr/bin/wine takes the 32-bit one
# whenever wine32 is installed, and that one runs a 64-bit program as a second process behind
# start.exe /exec: a signal sent to it would reach start.exe, not the program.
case "$1" in
win64) build=windows loader=/usr/lib/wine/wine64 ;;
win32) build=windows-x86 loader=/usr/lib/wine/wine ;;
*)
  echo "usage: $0 win64|win32 COMMAND [ARGUMENT...] | up | down | status" >&2
  exit 2
  ;;
esac
arch=$1
shift
prefix=${QUIZ_WINE_PREFIX:-"$(cd "$(dirname "$0")/.." && pwd)/build/$build/wine"}
# Wine makes the prefix, but not the folders above it.
mkdir -p "${prefix%/*}"
# No display to open and no debug chatter: the tests read what the game writes, nothing else.
# WINELOADER is the loader Wine starts further programs with. Nor does Wine copy the shortcuts
# an installer makes into the desktop menu of the user running the tests (winemenubuilder): Wine
# leaves nothing outside the prefix.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" WINEARCH="$arch" WINELOADER="$loader" WINEDEBUG=-all \
  WINEDLLOVERRIDES=winemenubuilder.exe=d

# Seconds that Wine, coming up, may go without any of its processes using the processor or
# starting or ending before up gives up on it: a busy machine slows it, but never stops it.
stall=60

# Wine's processes in the prefix, one a line: process id, state, processor time in clock ticks,
# command line.
processes() {
  for dir in /proc/[0-9]*; do
    case $(readlink "$dir/exe" 2>/dev/null) in
    */wine*) ;;
    *) continue ;;
    esac
    { tr '\0' '\n' <"$dir/environ" | grep -qxF "WINEPREFIX=$prefix"; } 2>/dev/null || continue
    stat=$(cat "$dir/stat" 2>/dev/null) || continue
    command=$(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null) || continue
    # The fields after the command's name: the state first, user and system time 12th and 13th.
    # shellcheck disable=SC2086
    set -- ${stat##*) }
    printf '%s %s %s %s\n' "${dir#/proc/}" "$1" $((${12} + ${13})) "${command%"${command##*[! ]}"}"
  done
}

status() {
  echo "Wine in $prefix: the prefix $([ -f "$prefix/system.reg" ] && echo "is made" ||
    echo "has no registry yet"), its server $(wineserver -k0 2>/dev/null && echo "is up" ||
    echo "is not running"); its processes (id, state, processor ticks, command):"
  processes | sed 's/^/  /'
}

case "$1" in
up)
  # Debian runs the server with -p0, which ends it, and the half a dozen programs of the session
  # Wine boots with it, whenever no Windows program runs: then every test's game would boot Wine
  # anew, seconds of processor time that a busy machine stretched past the game's time limit.
  # Instead a server of its own stays up through the run, and the session is booted (the prefix
  # made or brought up to date on the way) before the first test. A server already running, such
  # as the one that listed the tests, ends first, so that this one is the one that stays.
  # The server and the session's programs outlive this script: they must not hold its output
  # open, which the test runner reads to its end. What wineboot says is shown once it is done.
  wineserver --wait
  wineserver -p </dev/null >/dev/null 2>&1
  done=$(mktemp)
  said=$(mktemp)
  (
    status=0
    "$loader" wineboot.exe --init </dev/null >"$said" 2>&1 || status=$?
    echo "$status" >"$done"
  ) &
  last=""
  still=0
  while [ ! -s "$done" ]; do
    sleep 1
    now=$(processes | cut -d' ' -f1,3)
    if [ "$now" != "$last" ]; then
      still=0
      last=$now
    elif [ $((still += 1)) -ge $stall ]; then
      echo "Wine did not come up: for $stall s none of its processes ran." >&2
      status >&2
      wineserver -k
      cat "$said"
      rm -f "$done" "$said"
      exit 1
    fi
  done
  cat "$said"
  read -r status <"$done"
  rm -f "$done" "$said"
  exit "$status"
  ;;
down)
  # Ends the server that up left running, with the session's programs.
  exec wineserver -k
  ;;
status)
  status
  ;;
wine)
  shift
  exec "$loader" "$@"
  ;;
wineboot)
  shift
  exec "$loader" wineboot.exe "$@"
  ;;
*)
  exec "$@"
  ;;
esac
