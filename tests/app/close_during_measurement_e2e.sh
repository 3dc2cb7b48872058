#!/usr/bin/env bash
# The window manager's close during a room measurement, on the calibration page: the program on the
# simulated network on its own Xvfb display, from a laid-out setup with a file; Group Preset >
# Calibrate, "Local Roomfit", Start Calibration, Measure in the room dialog; once the measurement
# has started (its count-down of five seconds, the pauses as long as on a real system), the main
# window gets the close message a window manager sends for Alt+F4 or a taskbar's close
# (WM_DELETE_WINDOW, not a destroy). The close goes the way of a quit: the measurement is cancelled
# and waited for, the program ends through its shutdown (status 0), no setup is read again on the
# way, and the setup file keeps every device and group.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

scenario=$(scaled_scenario 1)
use_laid_out_setup "Control Room"
devices_in_file() { tr -d '\r' < "$setup" | grep -E '^(Devices|Groups): '; }
[ "$(devices_in_file | tr '\n' ' ')" = "Devices: 19 Groups: 1 " ] || fail "the fixture: $(devices_in_file)"

start_display
start_program "$work/app.out" --sim "$scenario"
wait_for_start_up
# A measurement needs every member on the bus.
wait_for_devices "$scenario"

# 1. Group Preset > Calibrate, "Local Roomfit" in the optimiser list, Start Calibration opens the
# room dialog, and its Measure starts the measurement.
before=$(log_mark)
menu "Group Preset" "Calibrate"
wait_log "$before" "Showing the page RoomFit" 30 "Group Preset > Calibrate showed no calibration page"
pick_from_list "Optimiser" "Local Roomfit"
before=$(log_mark)
click_control "Start Calibration" page
WHOLE_LINE=1 wait_log "$before" "Box shown: Preparations for Measurements" 60 "Start opened no room dialog"
click_control "Measure" box
wait_log "$before" "Job started: Measuring" 60 "the measurement did not start"

# 2. The window manager's close of the main window, once.
before=$(log_mark)
python3 "$(dirname "$0")/close_window.py" "$window" || fail "the close message could not be sent"
status=0
poll '! kill -0 "$app" 2>/dev/null' 600 ||
    { show_stacks; fail "the close during the measurement did not end the program"; }
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "the program ended with status $status (a crash?)"

# 3. The measurement was cancelled before the program went, and nothing read the setup again.
wait_log "$before" "Quit: the running jobs are cancelled" 1 "the close did not go the way of a quit"
wait_log "$before" "Job ended: Measuring (cancelled)" 1 "the measurement was not cancelled"
wait_log "$before" "shutdown at: " 1 "the program did not go through its shutdown"
log_since "$before" | grep -E "^(ReadSetup START|Showing the page )" > /dev/null &&
    fail "the close read the setup again or changed the page"
[ "$(devices_in_file | tr '\n' ' ')" = "Devices: 19 Groups: 1 " ] || fail "the setup file now holds: $(devices_in_file)"
echo "window manager's close during a measurement: the measurement cancelled, the program ended cleanly: ok"
