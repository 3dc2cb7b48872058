#!/usr/bin/env bash
# The second-generation subwoofer's settings dialog driven as a user would: the program on the
# simulated network on its own Xvfb display, starting from a laid-out setup; Group Preset > Edit
# from the main view, the group's input set to Digital, a click on the Q401A's cell (ring 2, cell 8)
# opens its dialog in a call-out box, and "LFE in B" is chosen there. The request log that
# --sim-log writes must show the subwoofer's LFE request, the program log must report nothing
# failed, and the setup written back at shutdown must keep LFE channel B for the subwoofer.
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

number=$(grep -oE 'KNet node 0x40A008 addressed as [0-9]+' "$applog" | grep -oE '[0-9]+$' | head -n 1)
[ -n "$number" ] || fail "the subwoofer was not addressed"
address=$(printf '%02X' "$number")

# 1. Group Preset > Edit: the File menu opened, Right to "Group Preset", its third item.
menu Right
sleep 0.3
xdotool key Down Down Down Return
poll 'grep "Showing the page EditGroup" "$applog" > /dev/null' 50 || fail "Group Preset > Edit showed no group page"
sleep 1

# The open list of a combo box about $1 pixels wide: a window of the program besides the main
# window and the dialog, as wide as the box and taller than one row (a tooltip is wider or lower).
find_list() {
    local w geometry WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        [ -n "${dialog:-}" ] && [ "$w" = "$dialog" ] && continue
        geometry=$(xdotool getwindowgeometry --shell "$w" 2> /dev/null) || continue
        eval "$geometry"
        if [ "$WIDTH" -ge $(($1 - 30)) ] && [ "$WIDTH" -le $(($1 + 40)) ] && [ "$HEIGHT" -gt 40 ]; then
            list_x=$X list_y=$Y list_width=$WIDTH list_height=$HEIGHT
            return 0
        fi
    done
    return 1
}
# Row $1 of the $2 rows of the open list (about $3 pixels wide), clicked until the list closes.
# A menu takes no click in its first quarter second, so a click that came too early is lost.
pick_row() {
    local attempt
    for attempt in 1 2 3; do
        sleep 0.3
        xdotool mousemove $((list_x + list_width / 2)) $((list_y + list_height * (2 * $1 - 1) / (2 * $2))) sleep 0.2 click 1
        poll "! find_list $3" 10 && return 0
        find_list "$3" || return 0
    done
    return 1
}

# 2. The group plays digital (the input list at y 296 on the left: Analog, Digital), so that the
# dialog offers the LFE channel.
for _ in 1 2 3; do
    click_at 75 308
    poll "find_list 150" 20 && break
done
find_list 150 || fail "the input list did not open"
pick_row 2 2 150 || fail "the input list stayed open"
sleep 1

# 3. The subwoofer's cell (ring 2, cell 8 on the group page).
read -r cell_x cell_y < <(cell_centre 2 8)
# The call-out box is a window of its own around the 300 x 400 dialog.
find_dialog() {
    local w WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -ge 300 ] && [ "$HEIGHT" -ge 400 ]; then
            dialog=$w
            return 0
        fi
    done
    return 1
}
for _ in 1 2 3; do
    click_at "$cell_x" "$cell_y"
    poll find_dialog 30 && break
done
find_dialog || fail "no subwoofer dialog at the cell ($cell_x, $cell_y)"
sleep 1

# 4. "LFE in B": the LFE list (140 x 24 at {155,176}, the dialog centred in its box) opens on its
# shown item ("No LFE"); "LFE in B" is two below. The subwoofer takes the LFE with its +10 dB
# request (3E).
eval "$(xdotool getwindowgeometry --shell "$dialog")"
before=$(mark)
for _ in 1 2 3; do
    xdotool mousemove --window "$dialog" $((WIDTH / 2 - 150 + 225)) $((HEIGHT / 2 - 200 + 188)) sleep 0.2 click 1
    poll "find_list 140" 20 && break
done
find_list 140 || fail "the LFE list did not open"
pick_row 3 3 140 || fail "the LFE list stayed open"
expect_after "$before" "^[0-9]+: $address 3E 00 00" "LFE in B"
sleep 1
since "$before" > "$work/after.log"

# 5. The choice is the model's: the setup written back at shutdown keeps LFE channel 2 for it.
stop_program
grep "shutdown at: " "$applog" > /dev/null || fail "no orderly shutdown"
if grep -iE 'fail' "$applog"; then
    fail "the program log reports a failure"
fi
tr -d '\r' < "$setup" | awk '/^Class:SubwooferGen2/ { sub2 = 1 } sub2 && /^LFE_Channel:/ { print; exit }' > "$work/lfe.txt"
grep -qx "LFE_Channel:2" "$work/lfe.txt" || fail "the setup keeps no LFE channel B for the subwoofer: $(cat "$work/lfe.txt")"
echo "subwoofer dialog end to end (group page cell, LFE in B, the subwoofer's frames): ok"
