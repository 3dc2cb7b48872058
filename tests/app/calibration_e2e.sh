#!/usr/bin/env bash
# The room calibration driven as a user would: the program on the simulated network on its own Xvfb
# display, starting from a laid-out setup that has a file; Group Preset > Calibrate from the main
# view, "Local Roomfit" chosen (the stand-in optimiser deployed from the stand-in tools folder),
# Start Calibration, Measure in the room dialog, the measurement and the optimisation windows
# waited for, "Calibration Completed" answered with Save, then Confirm RoomFit, Skip SyncTune and
# Skip BassWeld lead to the main view. The request log of --sim-log must hold the measurement's
# frames, and the setup file the calibrated group.
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

# The default scenario without its timeline: its devices, which the laid-out setup holds, stay on
# the bus (a member that drops out stops the measurement before it starts).
scenario=$(steady_scenario)

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out" --sim "$scenario"
wait_for_start_up

# A failure also lists the program's windows (a box that stopped the road shows its title).
show_requests() {
    echo "--- request log (last 20 lines)"; tail -n 20 "$requests" 2>/dev/null || true
    echo "--- windows"
    local w
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        echo "$w \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xdotool getwindowgeometry "$w" 2>/dev/null | tr '\n' ' ')"
    done
}

# A window of the program named $1 (a box's title, a progress window's title).
find_named() { named=$(xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" 2>/dev/null | head -n 1); [ -n "$named" ]; }
# The box named $1 answered with Return (its first button), repeated while it stays for 10 s: the
# answer may start minutes of work on the message thread (the results sent to the devices), and a
# repeated Return that arrives after the box has gone would press the page's focused button.
answer_box() {
    poll "find_named '$1'" "${2:-300}" || fail "no box \"$1\""
    for _ in 1 2 3 4 5; do
        sleep 0.3
        xdotool windowactivate --sync "$named" 2>/dev/null || true
        xdotool key Return
        poll "! find_named '$1'" 100 && return 0
    done
    fail "the box \"$1\" stayed"
}
# A button $2 pixels from the right and $3 from the bottom edge of the window named $1, clicked.
click_in_window() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    poll "find_named '$1'" 100 || fail "no window \"$1\""
    eval "$(xdotool getwindowgeometry --shell "$named")"
    xdotool mousemove --window "$named" $((WIDTH - $2)) $((HEIGHT - $3)) sleep 0.2 click 1
}

# 1. Group Preset > Calibrate: the File menu opened, Right to "Group Preset", its fourth item (Add,
# Duplicate, Edit, Calibrate).
menu Right
sleep 0.3
xdotool key Down Down Down Down Return
poll 'applog_has "Showing the page RoomFit"' 50 || fail "Group Preset > Calibrate showed no calibration page"
sleep 1

# 2. The optimiser list (the left column, y 242): its second item, "Local Roomfit".
click_at 75 254
sleep 0.5
xdotool key Down Return
sleep 0.5

# 3. Start Calibration (the left column, y 362), retried while neither the room dialog nor the
# question about the scenario's loud room (answered Yes: measure all the same) opens.
for _ in 1 2 3; do
    click_at 75 378
    poll "find_named 'Preparations for Measurements' || find_named 'High background noise level'" 30 && break
done
find_named "High background noise level" && answer_box "High background noise level"
poll "find_named 'Preparations for Measurements'" 50 || true
find_named "Preparations for Measurements" || fail "Start Calibration opened no room dialog"
sleep 0.5

# 4. Measure at the bottom right of the room dialog; the measurement runs in "Measuring".
before=$(mark)
for _ in 1 2 3; do
    click_in_window "Preparations for Measurements" 75 26
    poll "! find_named 'Preparations for Measurements'" 30 && break
done
find_named "Preparations for Measurements" && fail "Measure left the room dialog open"
poll 'applog_has "Measurement measured: "' 300 || fail "the measurement did not end"
applog_has "Optimisation started (optimiser 1," || fail "the local optimisation was not started"

# 5. The optimisation ends with "Calibration Completed": Save.
answer_box "Calibration Completed" 400

# 6. The button at the bottom right of each calibration page leads on: Confirm RoomFit to the phase
# page (the group has subwoofers and bass management), Skip SyncTune to the woofer page (the setup
# has a woofer extension), Skip BassWeld to the main view. A click is repeated only when its page
# stays for 10 s.
next_page() { # the page that the click must show
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    for _ in 1 2 3; do
        click_at $((WIDTH - 2 - 75)) $((HEIGHT - 1 - 26 - 24 - 40 - 1 - 24))
        # The page may apply the calibration's results first: a slow click is not repeated.
        poll "applog_has 'Showing the page $1'" 100 && break
    done
    applog_has "Showing the page $1" || fail "no page $1"
    sleep 1
}
next_page SyncTune
next_page BassWeld
next_page MonitorController
# Each page once, in this order: no click or key reached a page it was not meant for.
pages=$(tr -d '\r' < "$applog" | sed -n 's/^Showing the page //p' | tr '\n' ' ')
[ "$pages" = "RoomFit SyncTune BassWeld MonitorController " ] || fail "the pages shown: $pages"

# 7. The measurement's frames reached the devices (each one's measurement signal), every
# loudspeaker was accepted, and the file written on the way to the main view and at shutdown holds
# the calibrated group.
expect_after "$before" '# signal measurement$' "the measurement signal"
tr -d '\r' < "$applog" | grep -E "^Measurement measured: ([0-9]+)/\1 loudspeakers at position 1$" > /dev/null ||
    fail "not every loudspeaker was measured"
calibrated() { tr -d '\r' < "$setup" | grep "^Group_Calibrated:Calibrated " > /dev/null; }
calibrated || fail "the file written on the way to the main view lacks the calibrated group"
stop_program
grep "shutdown at: " "$applog" > /dev/null || fail "no orderly shutdown"
calibrated || fail "the file written at shutdown lacks the calibrated group"
echo "room calibration end to end (Calibrate, Local Roomfit, Measure, Save, Confirm RoomFit, the phase and woofer pages skipped): ok"
