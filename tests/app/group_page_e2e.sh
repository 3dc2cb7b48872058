#!/usr/bin/env bash
# The group settings page driven as a user would: the program on the simulated network on its own
# Xvfb display, starting from a laid-out setup that has a file; Group Preset > Edit from the main
# view, a group name typed, 80 Hz chosen in the crossover list and Confirm Group pressed: no save
# dialog (the setup has its file), the calibration page is asked for. The subwoofers received the
# crossover (read from the request log of --sim-log), and the setup written back at shutdown holds
# the group's name, its crossover and the devices' placements.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# 1. Group Preset > Edit.
before=$(log_mark)
menu "Group Preset" "Edit"
wait_log "$before" "Showing the page EditGroup" 30 "Group Preset > Edit showed no group page"

# 2. The group's name.
type_in_field "Group Name" "Front Wall"

# 3. 80 Hz in the crossover list. Every subwoofer of the group takes it at once: request 3B with
# 0x50.
before=$(mark)
pick_from_list "Crossover" "80Hz"
expect_after "$before" ' 3B 00 50$' "the 80 Hz crossover"

# 4. Confirm Group. The setup has a file: no save dialog, the calibration page follows.
before=$(log_mark)
click_control "Confirm Group"
wait_log "$before" "Showing the page RoomFit" 30 "Confirm Group did not ask for the calibration page"
log_since "$before" | grep -F "Box shown: " && fail "a box although the setup has a file"

# 5. The setup written back at shutdown: the group's name, its global crossover and every device's
# place.
stop_program
log_has "shutdown at: " || fail "no orderly shutdown"
tr -d '\r' < "$setup" > "$work/setup.txt"
grep -qx "Group_Name:Front Wall" "$work/setup.txt" || fail "the file lacks the group's name"
grep -qx "Group_Crossover:80" "$work/setup.txt" || fail "the file lacks the crossover"
grep -qx "Group_Crossover_GlobalMode:1" "$work/setup.txt" || fail "the crossover is not global"
places() { tr -d '\r' < "$1" | grep -E "^(Serial|XPos|YPos|ZPos):"; }
places "$fixtures/all-models-placed.tyr" > "$work/places.before"
places "$setup" > "$work/places.after"
grep "^XPos:[0-9]" "$work/places.after" > /dev/null || fail "the file holds no placements"
diff "$work/places.before" "$work/places.after" || fail "the file lost the devices' placements"
echo "group page end to end (Group Preset > Edit, name, 80 Hz, Confirm Group, written back at shutdown): ok"
