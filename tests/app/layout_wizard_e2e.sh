#!/usr/bin/env bash
# The layout wizard driven as a user would: the program on the simulated network on its own Xvfb
# display with a fresh home (no setup, so the wizard opens), the template "5.1" chosen from its
# list, three devices dragged from the UnPlaced cell onto the grid's 5.1 channels with
# xdotool, Confirm Layout; the request log that --sim-log writes shows each dragged device's
# identification noise and its end. The group page follows: a group name typed, Confirm Group,
# and the setup, which has no file yet, saved through the save dialog as "Wizard Setup" in "Setup
# Files"; the file holds the group's name and the dragged devices' places, and the calibration page
# is asked for next.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"
show_requests() {
    echo "--- request log (signal states and indications)"
    grep " # " "$requests" 2>/dev/null | tail -n 60 || true
}

write_settings
start_display
before=$(log_mark)
start_program "$work/app.out"
# Every device of the default scenario (nineteen on eleven nodes) found and shown in the page's
# UnPlaced cell.
wait_log "$before" "Devices in the UnPlaced cell: 19" 60 "the page does not show the nineteen devices"

# 1. "5.1" in the layout style list: the grid is built again with the template's channel cells.
before=$(log_mark)
pick_from_list "Layout Style" "5.1"
wait_log "$before" "Layout template: 5.1" 30

# 2. Three devices dragged from the UnPlaced cell, each onto a channel's cell of the grid (a drop
# there renames the device after the channel). The mouse moves in eight steps, so that the page
# sees the drag go; each drop leaves one device fewer in the UnPlaced cell, which the next drag
# waits for.
drag_to() { # the name of the target cell
    local step from_x from_y
    find_control "UnPlaced" page
    from_x=$control_x from_y=$control_y
    find_control "$1" page
    focus_window "$window"
    xdotool mousemove "$from_x" "$from_y" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((from_x + (control_x - from_x) * step / 8)) $((from_y + (control_y - from_y) * step / 8))
    done
    xdotool mouseup 1
}
unplaced=19
for target in Left Center Right; do
    before=$(log_mark)
    drag_to "$target"
    unplaced=$((unplaced - 1))
    wait_log "$before" "Devices in the UnPlaced cell: $unplaced" 30 "the drag onto $target placed no device"
done

# Each dragged device played its noise, its lights flashed, and the noise ended at the drop: per
# address a noise line followed later by a mute-all line.
poll '[ "$(grep "# signal noise$" "$requests" | awk "{print \$2}" | sort -u | wc -l)" -eq 3 ]' 100 ||
    fail "not three dragged devices played their noise"
addresses=$(grep "# signal noise$" "$requests" | awk '{print $2}' | sort -u)
for address in $addresses; do
    device_ended() {
        grep -E "^[0-9]+: $address (05|2B) " "$requests" | sed 's/.* # //' | sed -n '/^signal noise$/,$p' > "$work/sequence"
        grep "^indication " "$work/sequence" > /dev/null && grep "^signal mute-all$" "$work/sequence" > /dev/null
    }
    poll device_ended 100 || fail "device $address: no lights, or the noise did not end"
done

# 3. Confirm Layout: the question about the devices still unplaced answered Yes (Return), then
# the next page.
before=$(log_mark)
click_control "Confirm Layout"
answer_box "Notification" "$before" Return Yes
wait_log "$before" "Showing the page EditGroup" 30 "Confirm Layout did not show the group page"

# 4. The group page: a name typed, then Confirm Group.
type_in_field "Group Name" "Wizard Room"
before=$(log_mark)
click_control "Confirm Group"

# 5. The setup has no file yet: the save dialog asks for one. The file holds the group's name and
# the three dragged devices placed; the calibration page is asked for next.
setup="$setup_files/Wizard Setup.tyr"
save_in_chooser "$before" "Wizard Setup" "ORV4 - Save As..." "$setup"
wait_log "$before" "Showing the page RoomFit" 30 "Confirm Group did not ask for the calibration page"
tr -d '\r' < "$setup" > "$work/setup.txt"
grep -qx "Group_Name:Wizard Room" "$work/setup.txt" || fail "the file lacks the group's name"
# The placed devices (a place on the grid, not -1) are the three dragged, named after their channels.
placed=$(awk -F: '/^Name:/ { name = $2 } /^XPos:[0-9]/ { print name }' "$work/setup.txt" | sort | paste -sd,)
[ "$placed" = "Center,Left,Right" ] || fail "the file's placed devices are \"$placed\", not the three dragged"

stop_program
log_has "shutdown at: " || fail "no orderly shutdown"
echo "layout wizard end to end (5.1, three devices dragged with their identification, Confirm Layout, a group named, Confirm Group saved through the save dialog, SIGINT): ok"
