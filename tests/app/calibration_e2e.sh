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

# Start Calibration on the page: the start question $1 is answered with $2, or the box $1 opens.
start_run() { # the box that follows, its button
    local before
    before=$(log_mark)
    click_control "Start Calibration" page
    if [ -n "$2" ]; then
        answer_box "$1" "$before" Return "$2"
    else
        WHOLE_LINE=1 wait_log "$before" "Box shown: $1" 60 "Start opened no \"$1\""
    fi
}
# The pair of the subwoofer (serial $1) with the monitor (serial $2): a click on each one's cell,
# and the pair logged ("Pair: <serial> partner <serial>").
pair_cells() {
    local before
    before=$(log_mark)
    click_control "$1" page
    click_control "$2" page
    wait_log "$before" "Pair: $1 partner $2" 30 "no pair of $1 with $2"
}

# 1. Group Preset > Calibrate.
pages_before=$(log_mark)
before=$pages_before
menu "Group Preset" "Calibrate"
wait_log "$before" "Showing the page RoomFit" 30 "Group Preset > Calibrate showed no calibration page"

# 2. "Local Roomfit" in the optimiser list.
pick_from_list "Optimiser" "Local Roomfit"

# 3. Start Calibration opens the room dialog; its Measure starts the measurement, then the local
# optimisation, which ends with "Calibration Completed": Save. The results go to the devices, and
# the page's Skip RoomFit becomes Confirm RoomFit.
before=$(log_mark)
requests_before=$(mark)
start_run "Preparations for Measurements" ""
click_control "Measure" box
WHOLE_LINE=1 wait_log "$before" "Box closed: Preparations for Measurements (closed)" 30 "Measure left the room dialog open"
wait_log "$before" "Measurement measured: " 300 "the measurement did not end"
log_since "$before" | grep -F "Optimisation started (optimiser 1," > /dev/null || fail "the local optimisation was not started"
answer_box "Calibration Completed" "$before" Return Save 400
wait_log "$before" "Calibration results applied" 120 "the room calibration's results were not applied"
# The page takes clicks again once it has the results.
wait_log "$before" "RoomFit: the results are in" 60 "the room page was not told of its results"

# 4. Confirm RoomFit leads to the phase page (the group has subwoofers and bass management): each
# subwoofer paired with a monitor by two clicks (the Q502A with the Q305A, the RAZ503I with the
# Q607A, the Q401A with the Q201A), then Start Calibration answered Start; the run ends with
# "SyncTune completed".
before=$(log_mark)
click_control "Confirm RoomFit" page
wait_log "$before" "Showing the page SyncTune" 60 "Confirm RoomFit showed no phase page"
pair_cells 5304326 3190786
pair_cells 5255175 6340611
pair_cells 4235272 1101828
before=$(log_mark)
start_run "Start SyncTune" Start
answer_box "SyncTune completed" "$before" Return OK 1200
wait_log "$before" "SyncTune: the results are in" 60 "the phase page was not told of its results"

# 5. Confirm SyncTune leads to the woofer page (the setup has a woofer extension): the R602A
# paired with the Q207B (a woofer extension first, then its monitor), the mode list left at
# Complementary and the optimiser list at "Local Bassweld" (the page takes the room calibration's
# choice), and Start Calibration answered Start. The measurement and the stand-in optimiser run,
# and "Calibration Completed" is answered with Save.
before=$(log_mark)
click_control "Confirm SyncTune" page
wait_log "$before" "Showing the page BassWeld" 60 "Confirm SyncTune showed no woofer page"
pair_cells 6344715 1171461
before=$(log_mark)
start_run "Start BassWeld" Start
answer_box "Calibration Completed" "$before" Return Save 1200
wait_log "$before" "Job ended: Optimizing (finished)" 60 "the woofer-system optimisation did not end"
wait_log "$before" "BassWeld: the results are in" 60 "the woofer page was not told of its results"

# 6. Confirm BassWeld leads to the main view.
before=$(log_mark)
click_control "Confirm BassWeld" page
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
