#!/usr/bin/env bash
# The device information panel driven as a user would: the program on the simulated network on its
# own Xvfb display, the main view's click mode set to "Info" with xdotool, the centre cell (the
# laid-out setup's "Center Q302A", serial 3186689 = node 0x30A001) clicked, and the panel's "M"
# pressed; the request log that --sim-log writes must show the mute reaching that device alone, and
# the program log must report nothing failed.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# The device's bus address, from the start-up's "KNet node 0x30A001 addressed as N" line.
wait_for_node 0x30A001
address=$(printf '%02X' "$node_address")

# 1. The click mode box lies in the left column under seven buttons (MainViewLayout at 900 wide:
# {0,448,100,32}); its list holds Solo, Mute, Info, Edit and opens on the mode chosen, which the
# fixture's settings leave at Edit: Info is three steps on, past the end.
before=$(log_mark)
pick_from_list "$window" 50 464 Down Down Down Return
wait_log "$before" "Click mode: info" 30

# 2. The centre cell: the grid is the largest square between the side columns, below the top strip
# of 24, in the page under the title bar, menu bar and above the logo strip of 40. The panel opens
# in a call-out box, a window of its own around the 250 x 475 panel.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_width=$((WIDTH - 2)) page_height=$((HEIGHT - 1 - 26 - 24 - 40 - 1))
before=$(log_mark)
click_at $((page_width / 2)) $((24 + (page_height - 24) / 2))
wait_log "$before" "Box shown: Device panel " 30 "no device information panel (click mode Info, centre cell)"
find_panel() {
    local w WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(popup_windows); do
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
        if [ "$WIDTH" -ge 250 ] && [ "$HEIGHT" -ge 475 ]; then
            panel=$w
            return 0
        fi
    done
    return 1
}
poll find_panel 100 || fail "no window for the device information panel"

# 3. "M" in the panel (24 x 24 at {221,127}, the panel centred in its box): the device muted, and
# no other device.
eval "$(xdotool getwindowgeometry --shell "$panel")"
before=$(mark)
click_in "$panel" $((WIDTH / 2 - 125 + 233)) $((HEIGHT / 2 - 237 + 139))
# A second-generation device is muted by its signal state, a first-generation one by its
# indication with the sound off.
muted='(05 .*# signal .*mute-all|2B .*# indication sound-off)'
expect_after "$before" "^[0-9]+: $address $muted" "M in the panel"
others=$(since "$before" | grep -E "^[0-9]+: [0-9A-F]{2} $muted" | grep -vE "^[0-9]+: $address " || true)
[ -z "$others" ] || fail "M muted other devices too: $others"

# 4. Nothing failed on the way.
if log_since 0 | grep -iE 'fail'; then
    fail "the program log reports a failure"
fi
echo "device information panel end to end (click mode Info, centre cell, the panel, M, the device's mute): ok"
