#!/usr/bin/env bash
# The store page driven as a user would: the program on the simulated network on its own Xvfb
# display, Group Preset > Store to Loudspeakers chosen from the keyboard, Store pressed and the
# question answered Yes with xdotool; the adapter's start-up gain and commit are read from the
# request log that --sim-log writes, and the outcome's box and log line are looked for (the
# simulated devices' Stored switches decide between the plain and the warning box, both titled
# "Settings Stored").
set -euo pipefail
program=${1:?the orv4 program}

for tool in xdotool Xvfb; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
requests="$work/requests.log"
applog="$XDG_STATE_HOME/Korvan/orv4.log"

fail() {
    echo "FAILED: $*"
    echo "--- request log (last 40 lines)"; tail -n 40 "$requests" 2>/dev/null || true
    echo "--- program log"; cat "$applog" 2>/dev/null || true
    echo "--- program output"; cat "$work/app.out" 2>/dev/null || true
    exit 1
}

poll() {
    for _ in $(seq 1 "$2"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.out" &
xvfb=$!
poll '[ -s "$work/display" ]' 100 || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

"$program" --sim --sim-log "$requests" > "$work/app.out" 2>&1 &
app=$!

find_window() { window=$(xdotool search --onlyvisible --name '^ORV4  ' 2>/dev/null | head -n 1); [ -n "$window" ]; }
poll find_window 300 || fail "no main window within 30 s"
poll '! xdotool search --onlyvisible --name "Welcome to my app" > /dev/null 2>&1' 100 || fail "the splash stayed"
poll 'grep -q " FF 1F " "$requests" 2>/dev/null' 200 || fail "no master level sent at start-up"
sleep 1

mark() { wc -l < "$requests"; }
since() { tail -n +"$(($1 + 1))" "$requests"; }

# Group Preset is the menu right of File: Add, Duplicate, Delete, Set Preset Levels, Store to
# Loudspeakers.
xdotool mousemove --window "$window" 20 38 sleep 0.2 click 1
sleep 0.5
xdotool key Right
sleep 0.3
xdotool key Down Down Down Down Down Return
find_page() { page=$(xdotool search --onlyvisible --name '^Store Group Settings to the Monitors' 2>/dev/null | head -n 1); [ -n "$page" ]; }
poll find_page 50 || fail "no store page"

# Store sits at the content's bottom right (150 x 32, 40 from the bottom); the window has a
# 1-pixel border and a 26-pixel title bar.
eval "$(xdotool getwindowgeometry --shell "$page")"
before=$(mark)
xdotool mousemove --window "$page" $((WIDTH - 1 - 75)) $((HEIGHT - 1 - 24)) sleep 0.2 click 1
find_question() { xdotool search --onlyvisible --name '^Store Acoustic Settings' > /dev/null 2>&1; }
poll find_question 50 || fail "no store question"
xdotool key Return

# 0 dB: the adapter's start-up gain 7F FF FF, then its commit.
poll "since $before | grep -qE ': 01 10 01 05 7F FF FF$'" 100 || fail "no start-up gain to the adapter"
poll "since $before | grep -qE ': 01 33 00$'" 50 || fail "no commit of the adapter"
find_report() { xdotool search --onlyvisible --name '^Settings Stored' > /dev/null 2>&1; }
poll find_report 100 || fail "no Settings Stored box"
poll "grep -qE 'Result: (OK|Warning), Settings Stored' \"\$applog\"" 50 || fail "no result line in the log"
poll '! find_page' 50 || fail "the store page stayed open"
echo "store page end to end (Group Preset > Store to Loudspeakers, Store, Yes, the adapter's frames, the box): ok"
