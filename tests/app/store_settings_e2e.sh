#!/usr/bin/env bash
# The store page driven as a user would: the program on the simulated network on its own Xvfb
# display, Group Preset > Store to Loudspeakers chosen from the keyboard, Store pressed and the
# question answered Yes with xdotool; the adapter's start-up gain and commit are read from the
# request log that --sim-log writes, and the outcome's box and log line are looked for (the
# simulated devices' Stored switches decide between the plain and the warning box, both titled
# "Settings Stored").
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# Group Preset is the menu right of File: Add, Duplicate, Edit, Calibrate, Delete, Tonecraft,
# Standard Loudness SPL Calibration, Set Preset Levels, Store to Loudspeakers.
menu Right
sleep 0.3
xdotool key Down Down Down Down Down Down Down Down Down Return
find_page() { page=$(xdotool search --onlyvisible --name '^Store Group Settings to the Monitors' 2>/dev/null | head -n 1); [ -n "$page" ]; }
poll find_page 50 || fail "no store page"

# Store sits at the content's bottom right (150 x 32, 40 from the bottom); the window has a
# 1-pixel border and a 26-pixel title bar.
eval "$(xdotool getwindowgeometry --shell "$page")"
before=$(mark)
find_question() { xdotool search --onlyvisible --name '^Store Acoustic Settings' > /dev/null 2>&1; }
# A click that reaches the window before it takes input is lost: Store is pressed again.
for attempt in 1 2 3; do
    xdotool mousemove --window "$page" $((WIDTH - 1 - 75)) $((HEIGHT - 1 - 24)) sleep 0.2 click 1
    poll find_question 30 && break
    [ "$attempt" -lt 3 ] || fail "no store question"
done
xdotool key Return

# 0 dB: the adapter's start-up gain 7F FF FF, then its commit.
poll "since $before | grep -E ': 01 10 01 05 7F FF FF$' > /dev/null" 100 || fail "no start-up gain to the adapter"
poll "since $before | grep -E ': 01 33 00$' > /dev/null" 50 || fail "no commit of the adapter"
find_report() { xdotool search --onlyvisible --name '^Settings Stored' > /dev/null 2>&1; }
poll find_report 100 || fail "no Settings Stored box"
poll "grep -qE 'Result: (OK|Warning), Settings Stored' \"\$applog\"" 50 || fail "no result line in the log"
poll '! find_page' 50 || fail "the store page stayed open"
echo "store page end to end (Group Preset > Store to Loudspeakers, Store, Yes, the adapter's frames, the box): ok"
