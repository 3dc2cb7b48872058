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
source "$(dirname "$0")/window_run.sh"

# The default scenario, whose devices the laid-out setup holds, with the pauses shortened.
scenario=$(scaled_scenario 0.1)

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out" --sim "$scenario"
wait_for_start_up
# A measurement needs every member on the bus: Start with a device not addressed yet says that
# loudspeakers are offline.
wait_for_devices "$scenario"

# The button at the bottom right of each calibration page (Skip, or Confirm once the page's run
# has ended), clicked once.
click_next() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    click_at $((WIDTH - 2 - 75)) $((HEIGHT - 1 - 26 - 24 - 40 - 1 - 24))
}
# Start at y $1 in the left column: the start question $2 is answered with $3, or the box $2 opens.
start_run() { # y, the box that follows, its button
    local before
    before=$(log_mark)
    click_at 75 "$1"
    if [ -n "$3" ]; then
        answer_box "$2" "$before" Return "$3"
    else
        WHOLE_LINE=1 wait_log "$before" "Box shown: $2" 60 "Start opened no \"$2\""
    fi
}
# The pair of the subwoofer at ring $1, index $2 (serial $3) with the monitor at ring $4, index $5
# (serial $6): two clicks, and the pair logged ("Pair: <serial> partner <serial>").
pair_cells() {
    local before
    before=$(log_mark)
    click_cell "$1" "$2"
    click_cell "$4" "$5"
    wait_log "$before" "Pair: $3 partner $6" 30 "no pair of $3 with $6"
}

# 1. Group Preset > Calibrate: the File menu opened, Right to "Group Preset", its fourth item (Add,
# Duplicate, Edit, Calibrate).
pages_before=$(log_mark)
before=$pages_before
menu 1 Down Down Down Down Return
wait_log "$before" "Showing the page RoomFit" 30 "Group Preset > Calibrate showed no calibration page"

# 2. The optimiser list (the left column, y 242) opens on its first item; the second is "Local
# Roomfit".
pick_from_list "$window" 75 254 Down Return

# 3. Start Calibration (the left column, y 362) opens the room dialog; Measure at its bottom right
# starts the measurement, then the local optimisation, which ends with "Calibration Completed":
# Save. The results go to the devices, and the page's button becomes Confirm RoomFit.
before=$(log_mark)
requests_before=$(mark)
start_run 378 "Preparations for Measurements" ""
wait_window "Preparations for Measurements" 10
room=$found
eval "$(xdotool getwindowgeometry --shell "$room")"
click_in "$room" $((WIDTH - 75)) $((HEIGHT - 26))
WHOLE_LINE=1 wait_log "$before" "Box closed: Preparations for Measurements (closed)" 30 "Measure left the room dialog open"
wait_log "$before" "Measurement measured: " 300 "the measurement did not end"
log_since "$before" | grep -F "Optimisation started (optimiser 1," > /dev/null || fail "the local optimisation was not started"
answer_box "Calibration Completed" "$before" Return Save 400
wait_log "$before" "Calibration results applied" 120 "the room calibration's results were not applied"
# The page takes clicks again once it has the results.
wait_log "$before" "RoomFit: the results are in" 60 "the room page was not told of its results"

# 4. Confirm RoomFit leads to the phase page (the group has subwoofers and bass management): each
# subwoofer paired with a monitor by two clicks (the setup file's rings and indices: the Q502A at
# 1/4 with the Q305A at 1/0, the RAZ503I at 1/5 with the Q607A at 1/1, the Q401A at 2/8 with the
# Q201A at 1/2), then Start SyncTune (the left column, y 378) answered Start; the run ends with
# "SyncTune completed".
before=$(log_mark)
click_next
wait_log "$before" "Showing the page SyncTune" 60 "Confirm RoomFit showed no phase page"
pair_cells 1 4 5304326 1 0 3190786
pair_cells 1 5 5255175 1 1 6340611
pair_cells 2 8 4235272 1 2 1101828
before=$(log_mark)
start_run 394 "Start SyncTune" Start
answer_box "SyncTune completed" "$before" Return OK 1200
wait_log "$before" "SyncTune: the results are in" 60 "the phase page was not told of its results"

# 5. Confirm SyncTune leads to the woofer page (the setup has a woofer extension): the R602A at
# 2/11 paired with the Q207B at 1/3 (a woofer extension first, then its monitor), the mode list
# left at Complementary and the optimiser list at "Local Bassweld" (the page takes the room
# calibration's choice), and Start (y 435) answered Start. The measurement and the stand-in
# optimiser run, and "Calibration Completed" is answered with Save.
before=$(log_mark)
click_next
wait_log "$before" "Showing the page BassWeld" 60 "Confirm SyncTune showed no woofer page"
pair_cells 2 11 6344715 1 3 1171461
before=$(log_mark)
start_run 451 "Start BassWeld" Start
answer_box "Calibration Completed" "$before" Return Save 1200
wait_log "$before" "Job ended: Optimizing (finished)" 60 "the woofer-system optimisation did not end"
wait_log "$before" "BassWeld: the results are in" 60 "the woofer page was not told of its results"

# 6. Confirm BassWeld leads to the main view.
before=$(log_mark)
click_next
wait_log "$before" "Showing the page MonitorController" 60 "Confirm BassWeld showed no main view"
# Each page once, in this order: no click or key reached a page it was not meant for.
pages=$(log_since "$pages_before" | sed -n 's/^Showing the page //p' | tr '\n' ' ')
[ "$pages" = "RoomFit SyncTune BassWeld MonitorController " ] || fail "the pages shown: $pages"

# 10. The measurement's frames reached the devices (each one's measurement signal), every
# loudspeaker was accepted, and the file written on the way to the main view and at shutdown holds
# the calibrated group, each subwoofer's partner and the phase the simulated room hides (read from
# the scenario), and the woofer extension's partner and the woofer-system result in it and its
# monitor.
expect_after "$requests_before" '# signal measurement$' "the measurement signal"
log_since 0 | grep -E "^Measurement measured: ([0-9]+)/\1 loudspeakers at position 1$" > /dev/null ||
    fail "not every loudspeaker was measured"
# The value of key $3 in the group's model section of the device with serial $2 in file $1.
model_value() {
    awk -v serial="$2" -v key="$3" '
        { sub(/\r$/, "") }
        /^Group_Name:/ { in_group = 1 }
        in_group && /^Serial:/ { current = substr($0, 8) }
        in_group && current == serial && index($0, key ":") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}
check_file() {
    tr -d '\r' < "$setup" | grep "^Group_Calibrated:Calibrated " > /dev/null || fail "$1 lacks the calibrated group"
    local serial partner phase
    for serial in 5304326:3190786 5255175:6340611 4235272:1101828; do
        IFS=: read -r serial partner <<< "$serial"
        phase=$(scenario_phase "$scenario" "$serial")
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
log_has "shutdown at: " || fail "no orderly shutdown"
check_file "the file written at shutdown"
echo "room calibration end to end (Calibrate, Local Roomfit, Measure, Save, Confirm RoomFit, SyncTune on three pairs, BassWeld with the local optimiser, Confirm): ok"
