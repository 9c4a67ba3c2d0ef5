#!/usr/bin/env bash
# The Debian package's menu entry, started as a desktop starts it: on a display of Xvfb's,
# gtk-launch opens the game in a terminal window (xterm), a whole game is played there by keys,
# and the window closes when the game ends. A picture of the window at the banner is kept.
# Usage: desktop_entry_test.sh BUILD_DIR WORK_DIR SCREENSHOT; the package is BUILD_DIR's one .deb.
set -euo pipefail
build=$1 work=$2 screenshot=$3
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# A step that shows nothing new for this long has stopped.
stall=60

fail() {
  echo "desktop entry test: $*" >&2
  if [[ -s $work/terminal.log ]]; then
    echo "the terminal showed:" >&2
    tr -d '\r' <"$work/terminal.log" >&2
  fi
  exit 1
}

rm -rf "$work"
mkdir -p "$work/home"
debs=("$build"/timesquiz_*.deb)
((${#debs[@]} == 1)) || fail "expected one package, found: ${debs[*]}"
dpkg-deb -x "${debs[0]}" "$work/root"

# A display of its own, whatever number is free.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for ((i = 0; i < stall * 10; ++i)); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(cat "$work/display")
export DISPLAY
# Nothing is started on the display before it answers: a terminal started too early cannot open
# it, and says so only in the launcher's log.
for ((i = 0; i < stall * 10; ++i)); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 ||
  fail "Xvfb's display $DISPLAY does not answer: $(cat "$work/xvfb.log")"

# The desktop finds the entry among its data folders and the game on PATH, as an installed
# package has them. xterm logs what the game shows, which is how the keys know the questions,
# and draws with a font that has Cyrillic and the frame's lines.
export HOME=$work/home LC_ALL=C.UTF-8
export XDG_DATA_DIRS=$work/root/usr/share PATH=$work/root/usr/games:$PATH
export XENVIRONMENT=$work/xterm.resources
cat >"$XENVIRONMENT" <<EOF
XTerm*faceName: DejaVu Sans Mono
XTerm*faceSize: 12
XTerm*logging: true
XTerm*logFile: $work/terminal.log
EOF
gtk-launch timesquiz >"$work/launch.log" 2>&1 || fail "gtk-launch: $(cat "$work/launch.log")"

window=$(timeout "$stall" xdotool search --sync --onlyvisible --class xterm | head -n1) ||
  fail "no terminal window opened: $(cat "$work/launch.log")"
terminal=$(xdotool getwindowpid "$window")
xdotool windowfocus --sync "$window"

# The game's texts, as shell variables of the same names.
banner='' startPrompt='' won='' exitPrompt=''
eval "$(python3 -c 'import json, shlex, sys
texts = json.load(open(sys.argv[1], encoding="utf-8"))
for name in ("banner", "startPrompt", "won", "exitPrompt"):
    print(f"{name}={shlex.quote(texts[name])}")' "$source_dir/tests/game_texts.json")"
# What the terminal has shown so far, in log, without the terminal's carriage returns.
read_log() {
  log=$(tr -d '\r' <"$work/terminal.log" 2>/dev/null; echo .)
  log=${log%.}
}
# Waits until the terminal has shown text last.
wait_for() {
  for ((i = 0; i < stall * 10; ++i)); do
    read_log
    [[ $log == *"$1" ]] && return 0
    sleep 0.1
  done
  fail "the terminal did not show: $1"
}

wait_for "$banner$startPrompt"
[[ $log == "$banner$startPrompt" ]] || fail "the window opened on more than the banner"
import -window "$window" "$screenshot"
xdotool key Return

# Right answers until the game is won, read off the terminal's log as they come.
question_number=1
while true; do
  for ((i = 0; i < stall * 10; ++i)); do
    read_log
    [[ $log =~ $'\n'"$question_number"'. '([0-9]+)' x '([0-9]+)' = '$ ]] && break
    [[ $log == *"$exitPrompt" ]] && break 2
    sleep 0.1
  done
  ((i < stall * 10)) || fail "no question $question_number"
  xdotool type "$((BASH_REMATCH[1] * BASH_REMATCH[2]))"
  xdotool key Return
  ((++question_number))
  ((question_number <= 11)) || fail "the game went on after ten right answers"
done
[[ $log == *"$won"* ]] || fail "the game ended without a win"

# The last Enter ends the game, and the terminal window with it.
xdotool key Return
for ((i = 0; i < stall * 10; ++i)); do
  kill -0 "$terminal" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$terminal" 2>/dev/null && fail "the terminal window stayed open after the game"
if xdotool search --onlyvisible --class xterm >/dev/null; then
  fail "a terminal window is still open"
fi
echo "desktop entry test: played from the menu entry in $((question_number - 1)) questions"
