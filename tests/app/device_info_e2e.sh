#!/usr/bin/env bash
# The device information panel driven as a user would: the program on the simulated network on its
# own Xvfb display, the main view's click mode set to "Info" with xdotool, the centre cell (the
# laid-out setup's "Center Q302A", serial 3186689 = node 0x30A001) clicked, and the panel's "M"
# pressed; the request log that --sim-log writes must show the mute reaching that device alone, and
# the program log must report nothing failed.
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# The device's bus address, from the start-up's "KNet node 0x30A001 addressed as N" line.
number=$(grep -oE 'KNet node 0x30A001 addressed as [0-9]+' "$applog" | grep -oE '[0-9]+$' | head -n 1)
[ -n "$number" ] || fail "the centre cell's device was not addressed"
address=$(printf '%02X' "$number")

# 1. The click mode box lies in the left column under seven buttons (MainViewLayout at 900 wide:
# {0,448,100,32}); its list holds Solo, Mute, Info, Edit, so Info is the third of four rows.
# A tooltip of the box is a window too, but lower than the list; a window that closed since the
# search is passed over.
popup_geometry() {
    local w geometry
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        geometry=$(xdotool getwindowgeometry --shell "$w" 2> /dev/null) || continue
        eval "$geometry"
        [ "$WIDTH" -gt 10 ] && [ "$HEIGHT" -gt 60 ] && return 0
    done
    return 1
}
for _ in 1 2 3; do
    click_at 50 464
    poll popup_geometry 20 && break
done
popup_geometry || fail "the click mode list did not open"
sleep 0.3 # a menu takes no click in its first quarter second
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 5 / 8)) sleep 0.2 click 1
poll '! popup_shown' 30 || fail "the click mode list stayed open"
sleep 0.5

# 2. The centre cell: the grid is the largest square between the side columns, below the top strip
# of 24, in the page under the title bar, menu bar and above the logo strip of 40.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_width=$((WIDTH - 2)) page_height=$((HEIGHT - 1 - 26 - 24 - 40 - 1))
# The call-out box of the panel is a window of its own around the 250 x 475 panel.
find_panel() {
    local w WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -ge 250 ] && [ "$HEIGHT" -ge 475 ]; then
            panel=$w
            return 0
        fi
    done
    return 1
}
for _ in 1 2 3; do
    click_at $((page_width / 2)) $((24 + (page_height - 24) / 2))
    poll find_panel 30 && break
done
find_panel || fail "no device information panel (click mode Info, centre cell)"
sleep 1

# 3. "M" in the panel (24 x 24 at {221,127}, the panel centred in its box): the device muted, and
# no other device.
eval "$(xdotool getwindowgeometry --shell "$panel")"
before=$(mark)
xdotool mousemove --window "$panel" $((WIDTH / 2 - 125 + 233)) $((HEIGHT / 2 - 237 + 139)) sleep 0.2 click 1
# A second-generation device is muted by its signal state, a first-generation one by its
# indication with the sound off.
muted='(05 .*# signal .*mute-all|2B .*# indication sound-off)'
expect_after "$before" "^[0-9]+: $address $muted" "M in the panel"
others=$(since "$before" | grep -E "^[0-9]+: [0-9A-F]{2} $muted" | grep -vE "^[0-9]+: $address " || true)
[ -z "$others" ] || fail "M muted other devices too: $others"

# 4. Nothing failed on the way.
if grep -iE 'fail' "$applog"; then
    fail "the program log reports a failure"
fi
echo "device information panel end to end (click mode Info, centre cell, the panel, M, the device's mute): ok"
