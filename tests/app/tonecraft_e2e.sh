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

# Group Preset > Tonecraft (Add, Duplicate, Edit, Calibrate, Delete, Tonecraft from the keyboard);
# sets dialog and its content's width w and height h, which lies inside the window's 1-pixel border
# below its 26-pixel title bar.
open_tonecraft() {
    local before WINDOW X Y WIDTH HEIGHT SCREEN
    before=$(log_mark)
    menu 1 Down Down Down Down Down Down Return
    wait_log "$before" "Window shown: Tonecraft" 30 "no Tonecraft window"
    wait_window "Tonecraft" 10
    dialog=$found
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    w=$((WIDTH - 2)) h=$((HEIGHT - 28))
}
content_x=1 content_y=27

# 1. The preset list at (w - 155, h - 229, 150, 24) of the content: "Modified X-Curve" is the fifth
# item.
open_tonecraft
before=$(mark)
pick_from_list "$dialog" $((content_x + w - 80)) $((content_y + h - 217)) Down Down Down Down Return
expect_after "$before" ' 10 0E ' "the shelves sent to the devices"

# 2. Confirm at (w - 150, h - 40, 150, 32): the window goes and the setup file holds preset 4.
before=$(log_mark)
click_in "$dialog" $((content_x + w - 75)) $((content_y + h - 24))
wait_log "$before" "Window closed: Tonecraft" 30 "the Tonecraft window stayed after Confirm"
poll 'tr -d "\r" < "$setup" | grep "^Group_RoomProfile: *4$" > /dev/null' 100 || fail "the setup file does not hold preset 4"

# 3. Tonecraft again, another preset chosen and sent, and the program closed with the dialog still
# open: the dialog undoes its choice before the setup is written back, so the file keeps preset 4.
open_tonecraft
before=$(mark)
pick_from_list "$dialog" $((content_x + w - 80)) $((content_y + h - 217)) Up Up Return
expect_after "$before" ' 10 0E ' "the second preset's shelves sent to the devices"

stop_program
tr -d "\r" < "$setup" | grep "^Group_RoomProfile: *4$" > /dev/null ||
    fail "closing the program with the dialog open kept the unconfirmed preset"
echo "Tonecraft end to end (Group Preset > Tonecraft, a preset chosen and sent, Confirm writes it; one left open at exit is not kept): ok"
