#!/usr/bin/env bash
# The calibration road driven as a user would: the program on the simulated network on its own Xvfb
# display (the calibration runs' pauses shortened to a tenth), starting from a laid-out setup that
# has a file; Group Preset > Calibrate from the main view, "Local Roomfit" chosen (the stand-in
# optimiser deployed from the stand-in tools folder), Start Calibration, Measure in the room dialog,
# the measurement and the optimisation windows waited for, "Calibration Completed" answered with
# Save; Confirm RoomFit, then on the phase page the three subwoofers paired by clicks and SyncTune
# run; Confirm SyncTune, then on the woofer page the woofer extension paired and BassWeld run with
# the local stand-in optimiser; Confirm BassWeld leads to the main view. The request log of
# --sim-log must hold the measurement's frames, and the setup file the calibrated group, the pairs
# and the phases the simulated room hides.
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

# The default scenario without its timeline: its devices, which the laid-out setup holds, stay on
# the bus (a member that drops out stops the measurement before it starts).
scenario=$(steady_scenario 0.1)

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
# The box named $1 answered with Return (its first button), repeated while it stays for 10 s: a
# loaded machine may be slow to close it, and a repeated Return that arrives after the box has gone
# would press the page's focused button.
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
# page (the group has subwoofers and bass management). A click is repeated only when its page stays
# for 30 s.
next_page() { # the page that the click must show
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # A key that closed the box before may have reached the page's focused button, whose page can
    # take seconds to show: a click meanwhile would land on that page's Skip.
    sleep 3
    for _ in 1 2 3; do
        applog_has "Showing the page $1" && break
        click_at $((WIDTH - 2 - 75)) $((HEIGHT - 1 - 26 - 24 - 40 - 1 - 24))
        # The results may still be going out to the devices: a slow page is not clicked again (a
        # second click would land on the next page's Skip).
        poll "applog_has 'Showing the page $1'" 300 && break
    done
    applog_has "Showing the page $1" || fail "no page $1"
    sleep 1
}
next_page SyncTune

# 7. The phase page: each subwoofer paired with a monitor by two clicks (the setup file's rings and
# indices: the Q502A at 1/4 with the Q305A at 1/0, the RAZ503I at 1/5 with the Q607A at 1/1, the
# Q401A at 2/8 with the Q201A at 1/2), then Start SyncTune (the left column, y 378) answered Start.
# Each pair made is logged ("Pair: <serial> partner <serial>"): the two clicks are repeated until it
# is (a first click may only bring the focus).
pair_cells() { # partner ring, index, serial; monitor ring, index, serial
    for _ in 1 2 3; do
        click_cell "$1" "$2"
        sleep 0.5
        click_cell "$4" "$5"
        poll "applog_has 'Pair: $3 partner $6'" 30 && return 0
    done
    fail "no pair of $3 with $6"
}
# Start Calibration at y $1 in the left column, retried while neither the start question $2 nor
# the question about the scenario's loud room (answered Yes) opens; the start question answered.
start_run() {
    for _ in 1 2 3; do
        click_at 75 "$1"
        poll "find_named '$2' || find_named 'High background noise level'" 100 && break
    done
    find_named "High background noise level" && answer_box "High background noise level"
    answer_box "$2" 50
}
pair_cells 1 4 5304326 1 0 3190786
pair_cells 1 5 5255175 1 1 6340611
pair_cells 2 8 4235272 1 2 1101828
start_run 394 "Start SyncTune"
poll "find_named Measuring" 100 || fail "no SyncTune progress window"
answer_box "SyncTune completed" 1200

# 8. Confirm SyncTune leads to the woofer page (the setup has a woofer extension): the R602A at 2/11
# paired with the Q207B at 1/3 (a woofer extension first, then its monitor), the mode list left at
# Complementary and the optimiser list at "Local Bassweld" (the page takes the room calibration's
# choice), and Start (y 435) answered Start. The measurement and the stand-in optimiser run, and "Calibration
# Completed" is answered with Save.
next_page BassWeld
pair_cells 2 11 6344715 1 3 1171461
start_run 451 "Start BassWeld"
answer_box "Calibration Completed" 1200

# 9. Confirm BassWeld leads to the main view.
next_page MonitorController
# Each page once, in this order: no click or key reached a page it was not meant for.
pages=$(tr -d '\r' < "$applog" | sed -n 's/^Showing the page //p' | tr '\n' ' ')
[ "$pages" = "RoomFit SyncTune BassWeld MonitorController " ] || fail "the pages shown: $pages"

# 10. The measurement's frames reached the devices (each one's measurement signal), every
# loudspeaker was accepted, and the file written on the way to the main view and at shutdown holds
# the calibrated group, each subwoofer's partner and the phase the simulated room hides (the
# scenario's phaseOffset: -45 for the Q502A, 0 for the RAZ503I, 90 for the Q401A), and the woofer
# extension's partner and the woofer-system result in it and its monitor.
expect_after "$before" '# signal measurement$' "the measurement signal"
tr -d '\r' < "$applog" | grep -E "^Measurement measured: ([0-9]+)/\1 loudspeakers at position 1$" > /dev/null ||
    fail "not every loudspeaker was measured"
# The value of key $3 in the group's model section of the device with serial $2 in file $1.
model_value() {
    tr -d '\r' < "$1" | awk -v serial="$2" -v key="$3" '
        /^Group_Name:/ { in_group = 1 }
        in_group && /^Serial:/ { current = substr($0, 8) }
        in_group && current == serial && index($0, key ":") == 1 { print substr($0, length(key) + 2); exit }'
}
check_file() {
    tr -d '\r' < "$setup" | grep "^Group_Calibrated:Calibrated " > /dev/null || fail "$1 lacks the calibrated group"
    local serial partner phase
    for serial in 5304326:3190786:-45 5255175:6340611:0 4235272:1101828:90; do
        IFS=: read -r serial partner phase <<< "$serial"
        [ "$(model_value "$setup" "$serial" PhaseCalibratedWith)" = "$partner" ] ||
            fail "$1: the subwoofer $serial is not paired with $partner"
        [ "$(model_value "$setup" "$serial" "Phase(degrees)")" = "$phase" ] ||
            fail "$1: the subwoofer $serial has the phase $(model_value "$setup" "$serial" "Phase(degrees)"), not $phase"
    done
    [ "$(model_value "$setup" 6344715 PhaseCalibratedWith)" = 1171461 ] || fail "$1: the woofer extension is not paired"
    # The stand-in optimiser's result imported into both (the laid-out setup has a full band, 1,
    # and no rating, 0).
    for serial in 6344715 1171461; do
        [ "$(model_value "$setup" "$serial" "BassExtensionXO(Hz)")" != 1 ] ||
            fail "$1: no woofer-system crossover imported into $serial"
        [ "$(model_value "$setup" "$serial" RateFlatness)" != 0 ] || fail "$1: no woofer-system rating imported into $serial"
    done
}
check_file "the file written on the way to the main view"
stop_program
grep "shutdown at: " "$applog" > /dev/null || fail "no orderly shutdown"
check_file "the file written at shutdown"
echo "room calibration end to end (Calibrate, Local Roomfit, Measure, Save, Confirm RoomFit, SyncTune on three pairs, BassWeld with the local optimiser, Confirm): ok"
