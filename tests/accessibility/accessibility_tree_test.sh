#!/usr/bin/env bash
# Starts the program on a display and an accessibility bus of its own and lets walk_tree.py
# read its window as a screen reader does. Arguments: the program, the walker.
set -euo pipefail
program=$1
walker=$2

skip() {
  echo "SKIP: $*: AT-SPI cannot run here (needs Xvfb, xdotool, dbus-run-session, at-spi2-core and python3-pyatspi)"
  exit 77
}

# Debian's own Python, which has pyatspi; a python3 earlier on the PATH may not.
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb xdotool dbus-run-session; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
[ -x "$launcher" ] || skip "$launcher is missing"
[ -x "$python" ] && "$python" -c 'import pyatspi' 2>/dev/null || skip "pyatspi is missing"

if [ -z "${ZALDORA_IN_SESSION:-}" ]; then
  # A session bus of its own, so that nothing of the desktop running the test is touched.
  export ZALDORA_IN_SESSION=1
  exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The build layout the program finds its account script in.
mkdir -p "$work/bin" "$work/Resources" "$work/home" "$work/config"
cp "$program" "$work/bin/zaldora-csv-import"
printf '#!/bin/sh\nprintf %s\n' "'Girokonto, Tagesgeld'" >"$work/Resources/Kontennamen ermitteln.scpt"
chmod +x "$work/Resources/Kontennamen ermitteln.scpt"
printf 'Name;Betrag\nMeier;1,00\n' >"$work/zahlungen.csv"

# -noreset: the server would reset whenever its last client leaves (the check below, the
# accessibility bus), and the program connecting then would find none.
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || skip "Xvfb gave no display"
export DISPLAY=":$(head -n 1 "$work/display")"
# The program aborts without a display, so the server is asked first.
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "Xvfb took no connection on $DISPLAY"; cat "$work/xvfb.log"; exit 1; }

"$launcher" --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)

export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
# The bus and Qt's bridge keep allocations to the end of the process; leaks of ours are
# looked for by the other tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$work/bin/zaldora-csv-import" "$work/zahlungen.csv" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

if ! "$python" "$walker" "$program_pid"; then
  echo "--- program output"; cat "$work/program.log"
  exit 1
fi
