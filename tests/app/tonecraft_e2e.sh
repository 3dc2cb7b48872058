#!/usr/bin/env bash
# The Tonecraft dialog driven as a user would: the program on the simulated network on its own Xvfb
# display, starting from a laid-out setup that has a file; Group Preset > Tonecraft, "Modified
# X-Curve" chosen in the preset list and Confirm: the devices receive their shelves, and the setup
# file holds the preset. A preset chosen in a dialog still open when the program closes is undone
# before the setup is written back.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Studio"
start_display
start_program "$work/app.out"
wait_for_start_up

# Group Preset > Tonecraft opens its window.
open_tonecraft() {
    local before
    before=$(log_mark)
    menu "Group Preset" "Tonecraft"
    wait_log "$before" "Window shown: Tonecraft" 30 "no Tonecraft window"
    wait_window "Tonecraft" 10
    # The window opens at once; its controls follow when the controller thread handed its copy back.
    wait_log "$before" "Tonecraft shows the group's preset." 30 "Tonecraft got no copy of the group"
}

# 1. "Modified X-Curve" in the preset list.
open_tonecraft
before=$(mark)
pick_from_list "Preset" "Modified X-Curve"
expect_after "$before" ' 10 0E ' "the shelves sent to the devices"

# 2. Confirm: the window goes and the setup file holds preset 4.
before=$(log_mark)
click_control "Confirm" window
wait_log "$before" "Window closed: Tonecraft" 30 "the Tonecraft window stayed after Confirm"
poll 'tr -d "\r" < "$setup" | grep "^Group_RoomProfile: *4$" > /dev/null' 100 || fail "the setup file does not hold preset 4"

# 3. Tonecraft again, another preset chosen and sent, and the program closed with the dialog still
# open: the dialog undoes its choice before the setup is written back, so the file keeps preset 4.
open_tonecraft
before=$(mark)
pick_from_list "Preset" "HF Tilt: 6kHz, -4dB"
expect_after "$before" ' 10 0E ' "the second preset's shelves sent to the devices"

stop_program
tr -d "\r" < "$setup" | grep "^Group_RoomProfile: *4$" > /dev/null ||
    fail "closing the program with the dialog open kept the unconfirmed preset"
echo "Tonecraft end to end (Group Preset > Tonecraft, a preset chosen and sent, Confirm writes it; one left open at exit is not kept): ok"
