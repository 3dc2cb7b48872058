#!/usr/bin/env bash
# The acoustic editor driven as a user would: the program on the simulated network on its own Xvfb
# display, starting from a laid-out setup whose group folder holds a calibration reply
# ("toorv.json") for the centre cell's monitor; a right-click on that cell, "Acoustic Editor" from
# the cell menu, the level lowered with its decrement button, the window closed with its close
# button and "Yes": the device receives the stored level, and the setup file holds it.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Studio"
# The data folder of "Studio.tyr" is "_Studio", its group "Group" has a folder of its own there.
group_folder="$setup_files/_Studio/Group"
mkdir -p "$group_folder"
cp "$(dirname "$0")/../data/calibration/editor/toorv.json" "$group_folder/"
serial=3186689 # the fixture's monitor (Q302A, node 0x30A001), in the grid's centre cell (ring 0)
start_display
start_program "$work/app.out"
wait_for_start_up
wait_for_node 0x30A001
address=$node_address
# The view shows the setup, its cells by their devices' serials.
wait_log 0 "Main view shows the level " 30 "the main view does not show the setup"
# Its main gain: sub-request 01, field 00, then the gain in Q23.
level_frame=$(printf ': %02X 10 01 00 ' "$address")

level_of_device() { # the device's level in the setup file
    awk -v serial="$serial" '
        { sub(/\r$/, "") }
        /^Class:/ { section = 1; mine = 0 }
        section && $0 == "Serial:" serial { mine = 1 }
        mine && /^Level_Sensitivity:/ { sub(/^Level_Sensitivity: */, ""); print; exit }' "$setup"
}
[ "$(level_of_device)" = "0" ] || fail "the fixture's level is not 0: $(level_of_device)"

# 1. The cell menu of the device's cell (a right click), its item "Acoustic Editor".
open_acoustic_editor "$serial"
title=$editor_title
wait_window "$title" 10
editor=$found

# 2. The level slider is a slider of buttons (no track to drag). Five short drags across its
# decrement button, each released before the button repeats, lower the level by 0.5 dB; every step
# is sent live, and the next drag waits for it.
find_control "Level Compensation -" window
# (from a quarter of its width left of its centre to a quarter right of it)
dec_from=$((control_x - control_width / 4)) dec_to=$((control_x + control_width / 4)) dec_y=$control_y
drag_start=$(mark)
live_frames() { since "$drag_start" | grep -cF "$level_frame" || true; }
focus_window "$editor"
for drag in 1 2 3 4 5; do
    xdotool mousemove "$dec_from" "$dec_y" mousedown 1 mousemove "$dec_to" "$dec_y" mouseup 1
    poll '[ "$(live_frames)" -ge "$drag" ]' 100 || fail "drag $drag sent no live level"
done
live=$(live_frames)
last_live=$(since "$drag_start" | grep -F "$level_frame" | tail -n 1 | sed 's/^[0-9]*//')
show_requests() { echo "--- request log since the drag"; since "$drag_start" | tail -n 40; }

# 3. The window's close button (in its title bar), then "Yes" in "Save settings".
before=$(mark)
log_before=$(log_mark)
click_control "close" window
answer_box "Save settings" "$log_before" Return Yes
wait_log "$log_before" "Window closed: $title" 30 "the editor stayed after Yes"

# 4. The setup file (written by the editor) holds the level lowered by one step of 0.1 dB per live
# frame, and the device received that level again when it was stored.
poll '[ "$(level_of_device)" != "0" ]' 100 || fail "the setup file does not hold a new level"
level=$(level_of_device)
awk -v l="$level" -v n="$live" 'BEGIN { d = l + n / 10; exit !(d < 0.001 && d > -0.001) }' ||
    fail "the stored level $level is not $live steps of -0.1 dB"
expect_after "$before" "${last_live}\$" "the stored level $level"

stop_program
[ "$(level_of_device)" = "$level" ] || fail "the shutdown wrote another level: $(level_of_device)"
echo "acoustic editor end to end (cell menu, level lowered live, close button, Yes stores and writes it): ok"
