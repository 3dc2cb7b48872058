#!/usr/bin/env bash
# The store page driven as a user would: the program on the simulated network on its own Xvfb
# display, Group Preset > Store to Loudspeakers chosen from the keyboard, Store pressed and the
# question answered Yes with xdotool; the adapter's start-up gain and commit are read from the
# request log that --sim-log writes, and the outcome's box and log line are looked for (the
# simulated devices' Stored switches decide between the plain and the warning box, both titled
# "Settings Stored").
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# Group Preset > Store to Loudspeakers opens the store page in a window of its own.
title="Store Group Settings to the Monitors"
before=$(log_mark)
menu "Group Preset" "Store to Loudspeakers"
wait_log "$before" "Window shown: $title" 30 "no store page"
wait_window "$title" 10

# Store; the question is answered Yes (Return).
before=$(mark)
log_before=$(log_mark)
click_control "Store" window
answer_box "Store Acoustic Settings" "$log_before" Return Yes

# 0 dB: the adapter's start-up gain 7F FF FF, then its commit; the store pass ends, its result is
# logged, and its box reports it.
expect_after "$before" ': 01 10 01 05 7F FF FF$' "no start-up gain to the adapter"
expect_after "$before" ': 01 33 00$' "no commit of the adapter"
wait_log "$log_before" "Job ended: $title" 60 "the store pass did not end"
wait_log "$log_before" "Box shown: Settings Stored" 30 "no Settings Stored box"
log_since "$log_before" | grep -E 'Result: (OK|Warning), Settings Stored' > /dev/null || fail "no result line in the log"
wait_log "$log_before" "Window closed: $title" 30 "the store page stayed open"
echo "store page end to end (Group Preset > Store to Loudspeakers, Store, Yes, the adapter's frames, the box): ok"
