#!/usr/bin/env bash
# Times the window's load as a user sees it: the real program on a virtual X display (Xvfb),
# its own file dialog opened with the "CSV-Datei auswählen" button, the file's path typed and
# Return pressed (xdotool); the time runs from Return until the grid's first rows are painted,
# which first_rows_watch sees as the first change of pixels where the first cells stand.
#
# Run by hand, with an optimised build:
#   cmake --build build/dev --target zaldora-csv-import first_rows_watch
#   bench/window_load.sh FILE [runs]
# FILE: e.g. the 1,000,000-line file that bench/compare_tools.sh makes. Prints each run's
# milliseconds, then their median.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${APP:-$repo/build/dev/bin/zaldora-csv-import}"
watch="${WATCH:-$repo/build/dev/bench/first_rows_watch}"
file="$(realpath "${1:?Aufruf: bench/window_load.sh DATEI [Läufe]}")"
runs="${2:-5}"

for tool in Xvfb xdotool "$app" "$watch"; do
    command -v "$tool" >/dev/null || { echo "Nicht gefunden: $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
display=":$((70 + RANDOM % 20))"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 1

# Without a window manager the main window stands at the screen's top left; these places are
# counted from it (the form as it is laid out, see docs/screenshots).
button_x=92 button_y=258        # "CSV-Datei auswählen"
name_x=400 name_y=404           # the dialog's file name field
cells_x=22 cells_y=318 cells_w=60 cells_h=36 # the first column's first rows, left of the dialog

times=()
for ((run = 1; run <= runs; run++)); do
    mkdir -p "$work/home/config"
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" "$app" >/dev/null 2>&1 &
    app_pid=$!
    xdotool search --sync --onlyvisible --pid "$app_pid" --name 'Zaldora' >/dev/null
    sleep 1
    xdotool mousemove "$button_x" "$button_y" click 1
    # The dialog is the program's second visible window.
    until [[ $(xdotool search --onlyvisible --pid "$app_pid" --name '.' | wc -l) -ge 2 ]]; do
        sleep 0.1
    done
    sleep 0.5
    xdotool mousemove "$name_x" "$name_y" click 1
    xdotool type --delay 0 "$file"
    coproc WATCH { "$watch" "$cells_x" "$cells_y" "$cells_w" "$cells_h" 60000; }
    read -r ready <&"${WATCH[0]}"
    start=$(date +%s%N)
    xdotool key Return
    read -r painted <&"${WATCH[0]}"
    wait "$WATCH_PID" || true
    times+=($(((painted - start) / 1000000)))
    echo "Lauf $run: ${times[-1]} ms bis zu den ersten Zeilen"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    rm -rf "$work/home"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print "Median: " a[int((NR + 1) / 2)] " ms" }'
