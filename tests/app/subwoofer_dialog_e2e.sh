#!/usr/bin/env bash
# The second-generation subwoofer's settings dialog driven as a user would: the program on the
# simulated network on its own Xvfb display, starting from a laid-out setup; Group Preset > Edit
# from the main view (the group plays digital), a click on the Q401A's cell (serial 4235272)
# opens its dialog in a call-out box, and "LFE in B" is chosen there. The request log that
# --sim-log writes must show the subwoofer's LFE request, the program log must report nothing
# failed, and the setup written back at shutdown must keep LFE channel B for the subwoofer.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

wait_for_node 0x40A008
address=$(printf '%02X' "$node_address")

# 1. Group Preset > Edit.
before=$(log_mark)
menu "Group Preset" "Edit"
wait_log "$before" "Showing the page EditGroup" 30 "Group Preset > Edit showed no group page"

# 2. The fixture's group plays digital ("Group_Audio:4"), so that the dialog offers the LFE channel.
grep -qx "Group_Audio:4" <(tr -d '\r' < "$setup") || fail "the fixture's group does not play digital"

# 3. The subwoofer's cell (the Q401A, serial 4235272) opens its dialog in a call-out box.
before=$(log_mark)
click_control 4235272 page
wait_log "$before" "Box shown: Device panel " 30 "no subwoofer dialog at its cell"
wait_for_control "LFE Channel" box

# 4. "LFE in B" in the dialog's LFE list. The subwoofer takes the LFE with its +10 dB request (3E).
before=$(mark)
pick_from_list "LFE Channel" "LFE in B"
expect_after "$before" "^[0-9]+: $address 3E 00 00" "LFE in B"

# 5. The choice is the model's: the setup written back at shutdown keeps LFE channel 2 for it.
stop_program
log_has "shutdown at: " || fail "no orderly shutdown"
if log_since 0 | grep -iE 'fail'; then
    fail "the program log reports a failure"
fi
awk '{ sub(/\r$/, "") } /^Class:SubwooferGen2/ { sub2 = 1 } sub2 && /^LFE_Channel:/ { print; exit }' "$setup" > "$work/lfe.txt"
grep -qx "LFE_Channel:2" "$work/lfe.txt" || fail "the setup keeps no LFE channel B for the subwoofer: $(cat "$work/lfe.txt")"
echo "subwoofer dialog end to end (group page cell, LFE in B, the subwoofer's frames): ok"
