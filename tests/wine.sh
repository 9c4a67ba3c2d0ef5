#!/bin/sh
# Runs a command (wine, wineboot, wineserver) in the Windows build's own Wine prefix, headless.
# Usage: tests/wine.sh COMMAND [ARGUMENT...]; the prefix is build/windows/wine in the source tree.
set -e
prefix="$(cd "$(dirname "$0")/.." && pwd)/build/windows/wine"
# Wine makes the prefix, but not the folders above it.
mkdir -p "${prefix%/*}"
# No display to open and no debug chatter: the tests read what the game writes, nothing else.
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" WINEDEBUG=-all
exec "$@"
