#!/usr/bin/env bash
# The layout wizard driven as a user would: the program on the simulated network on its own Xvfb
# display with a fresh home (no setup, so the wizard opens), the template "5.1" chosen from the
# keyboard, three devices dragged from the UnPlaced cell onto the grid's 5.1 channels with
# xdotool, Confirm Layout; the request log that --sim-log writes shows each dragged device's
# identification noise and its end. The group page follows: a group name typed, Confirm Group,
# and the setup, which has no file yet, saved through the save dialog as "Wizard Setup" in "Setup
# Files"; the file holds the group's name and the dragged devices' places, and the calibration page
# is asked for next.
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"
show_requests() {
    echo "--- request log (signal states and indications)"
    grep " # " "$requests" 2>/dev/null | tail -n 60 || true
}

start_display
start_program "$work/app.out"
# Every node of the default scenario found (eleven), then the page follows the network.
poll '[ "$(grep -c "^KNet node .* addressed as" "$applog" 2>/dev/null)" -ge 11 ]' 300 || fail "the nodes were not found"
sleep 2

# Where the page's children are: the window has a 1-pixel border and a 26-pixel title bar, the
# content a 24-pixel menu bar above the page; the page is 900 x 586: the layout style box
# {8,74,150,24}, the UnPlaced cell {82,130,97,84}, Confirm Layout {750,546,150,32}, and the grid
# a 546-pixel square from x 177, in which the 5.1 template's Left, Center and Right cells lie
# at y 175 (click_at: x y in the page).
move_to() { xdotool mousemove --window "$window" $((page_x + $1)) $((page_y + $2)); }

# 1. "5.1": the box's list opened and closed again leaves the box focused; two steps down from
# "Stereo" ("Stereo with sub", "5.1").
click_at 80 86
sleep 0.5
xdotool key Escape
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Down
sleep 0.3

# 2. Three devices dragged from the UnPlaced cell, each onto a channel of the grid (the channels'
# cells are where "5.1" puts them: a drop there renames the device after the channel).
drag_to() { # x y of the target cell
    move_to 130 172
    sleep 0.2
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        move_to $((130 + ($1 - 130) * step / 8)) $((172 + ($2 - 172) * step / 8))
        sleep 0.1
    done
    sleep 0.5
    xdotool mouseup 1
    sleep 1 # the pause after the drop and the page's lists
}

noise_lines() { grep -c "# signal noise$" "$requests" 2>/dev/null || true; }
for target in "336 175" "450 175" "564 175"; do
    before=$(noise_lines)
    # A drag that starts before the page has taken the pointer is lost: it is tried again.
    for attempt in 1 2 3; do
        drag_to $target
        poll '[ "$(noise_lines)" -gt "$before" ]' 80 && break
        [ "$attempt" -lt 3 ] || fail "no identification noise for the drag onto $target"
        echo "no noise after drag $attempt onto $target: dragging again"
    done
done

# Each dragged device played its noise, its lights flashed, and the noise ended at the drop: per
# address a noise line followed later by a mute-all line.
addresses=$(grep "# signal noise$" "$requests" | awk '{print $2}' | sort -u)
[ "$(echo "$addresses" | wc -l)" -eq 3 ] || fail "not three dragged devices: $addresses"
for address in $addresses; do
    sequence=$(grep -E "^[0-9]+: $address (05|2B) " "$requests" | sed 's/.* # //')
    echo "$sequence" | grep "^signal noise$" > /dev/null || fail "device $address: no noise"
    echo "$sequence" | sed -n '/^signal noise$/,$p' | grep "^indication " > /dev/null || fail "device $address: no lights"
    echo "$sequence" | sed -n '/^signal noise$/,$p' | grep "^signal mute-all$" > /dev/null || fail "device $address: the noise did not end"
done

# 3. Confirm Layout: the question about the devices still unplaced answered Yes (Return), then
# the next page.
click_at 825 562
find_question() { question=$(xdotool search --onlyvisible --name '^Notification$' 2>/dev/null | head -n 1); [ -n "$question" ]; }
poll find_question 50 || fail "no question about the unplaced devices"
# The box's window may still be replaced right after it appears: Return goes to the one found at
# each try, until the group page shows.
group_page_shown() { grep "Showing the page EditGroup" "$applog" > /dev/null; }
for _ in $(seq 1 20); do
    group_page_shown && break
    find_question && { xdotool key --window "$question" Return 2> /dev/null || true; }
    poll group_page_shown 5 || true
done
poll group_page_shown 100 || fail "Confirm Layout did not show the group page"
sleep 1

# 4. The group page: a name typed, then Confirm Group. Xvfb has no window manager to give the
# keyboard back to the main window once the question has gone.
xdotool windowfocus --sync "$window"
name_group "Wizard Room"
sleep 0.5
confirm_group

# 5. The setup has no file yet: the save dialog asks for one. The file holds the group's name and
# the three dragged devices placed; the calibration page is asked for next.
setup="$setup_files/Wizard Setup.tyr"
save_in_chooser "Wizard Setup" "$setup"
poll 'grep "The page Calibrate is not available yet" "$applog" > /dev/null' 50 || fail "Confirm Group did not ask for the calibration page"
tr -d '\r' < "$setup" > "$work/setup.txt"
grep -qx "Group_Name:Wizard Room" "$work/setup.txt" || fail "the file lacks the group's name"
# The placed devices (a place on the grid, not -1) are the three dragged, named after their channels.
placed=$(awk -F: '/^Name:/ { name = $2 } /^XPos:[0-9]/ { print name }' "$work/setup.txt" | sort | paste -sd,)
[ "$placed" = "Center,Left,Right" ] || fail "the file's placed devices are \"$placed\", not the three dragged"

stop_program
grep "shutdown at: " "$applog" > /dev/null || fail "no orderly shutdown"
echo "layout wizard end to end (5.1, three devices dragged with their identification, Confirm Layout, a group named, Confirm Group saved through the save dialog, SIGINT): ok"
