#!/bin/bash
# Takes the screenshots of this folder: the program runs on a virtual X display with a
# window manager, so that title bars show; xdotool opens "Ablage" and then the About window.
# Usage: docs/screenshots/take-screenshots.sh <build dir>   (needs Xvfb, openbox, xdotool,
# ImageMagick; the build dir must hold bin/zaldora-csv-import and Resources/)
set -eu
build=$(cd "$1" && pwd)
out=$(cd "$(dirname "$0")" && pwd)
display=:57
work=$(mktemp -d)
Xvfb $display -screen 0 1100x700x24 -nolisten tcp &
xvfb=$!
trap 'kill $app $wm $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
(cd "$build/bin" && HOME=$work XDG_CONFIG_HOME=$work/.config QT_QPA_PLATFORM=xcb \
    ./zaldora-csv-import >/dev/null 2>&1) &
app=$!
sleep 3
main=$(xdotool search --name "Zaldora CSV-Import für Vorlagen" | head -1)
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 22 10 click 1
sleep 1
# The main window with its frame, the open menu inside it.
eval "$(xdotool getwindowgeometry --shell "$main")"
import -window root -crop "$((WIDTH + 4))x$((HEIGHT + 26))+$((X - 2))+$((Y - 40))" +repage \
    "$out/menu-ablage.png"
xdotool key Down Down Down Return
sleep 1
import -frame -window "$(xdotool getwindowfocus)" "$out/about.png"
