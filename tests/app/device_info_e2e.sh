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
# The view shows the setup, its cells by their devices' serials.
wait_log 0 "Main view shows the level " 30 "the main view does not show the setup"

# 1. "Info" in the click mode list.
before=$(log_mark)
pick_from_list "Click Mode" "Info"
wait_log "$before" "Click mode: info" 30

# 2. The centre cell, the device's; its panel opens in a call-out box.
before=$(log_mark)
click_control 3186689 page
wait_log "$before" "Box shown: Device panel " 30 "no device information panel (click mode Info, centre cell)"

# 3. "M" in the panel: the device muted, and no other device.
before=$(mark)
click_control "M" box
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
