#!/usr/bin/env bash
# The adapter's own firmware update driven as a user would: the program on the simulated network on
# its own Xvfb display; a click on the adapter picture opens the adapter panel, its "update" button
# asks, Return answers Yes, the progress window runs, the completion box is closed with Return. The
# request log that --sim-log writes must show the upload (header, data, no request after a refused
# one), the program log the finished update, and the adapter must be found again after its restart
# (its versions asked again), so that the panel shows the new version.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

# The adapter picture is on the main view: a laid-out setup (a fresh home opens the layout wizard).
use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# The adapter picture: the bottom 32 pixels of the page's left column, 68 wide (MainViewLayout).
# The page lies below a 1-pixel border, JUCE's 26-pixel title bar and the 24-pixel menu bar, and
# above the 40-pixel logo strip and the bottom border.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_height=$((HEIGHT - page_y - 40 - 1))

# The panel opens in a call-out box: the panel (250 x 400) inside a 20-pixel border. Its "update"
# button (56 x 24) lies in the panel's bottom-right corner, 5 pixels in.
find_panel() {
    local w WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(popup_windows); do
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
        if [ "$WIDTH" -eq 290 ] && [ "$HEIGHT" -eq 440 ]; then panel=$w; return 0; fi
    done
    return 1
}
before=$(log_mark)
click_at 34 $((page_height - 16))
wait_log "$before" "Box shown: Adapter panel" 30 "the adapter panel did not open"
poll find_panel 100 || fail "no window for the adapter panel"

# "Firmware update" asks; Return is its first button, Yes. The update runs in its progress window,
# and its completion box is closed with Return.
requests_before=$(mark)
before=$(log_mark)
click_in "$panel" $((20 + 250 - 5 - 28)) $((20 + 400 - 5 - 12))
answer_box "Firmware update" "$before" Return Yes
wait_log "$before" "Job ended: Firmware update (succeeded)" 60 "the update did not succeed"
log_since "$before" | grep -F "Firmware update started: ORVAdapter_sw1_2_3_4444_hw0_0_0_bin" > /dev/null || fail "not the adapter's image"
log_since "$before" | grep -F "Uploaded. Device will do flashing and boot." > /dev/null || fail "the upload did not finish"
log_since "$before" | grep -F "FAILED" && fail "the update failed"
answer_box "Firmware Update" "$before" Return OK

# The adapter restarts with the new build: it is found again and its versions asked anew.
# (grep reads to the end: with pipefail, an early exit of grep -q would fail tail with SIGPIPE.)
since "$requests_before" | grep -E ': 01 15 2F 02 ' > /dev/null || fail "no upload header to the adapter in the request log"
wait_log "$before" "USB connection ready" 30 "the link did not open the restarted adapter"
expect_after "$requests_before" ": 01 39$" "the restarted adapter was not asked its versions again"

stop_program
echo "adapter firmware update end to end (panel, question, progress, completion, adapter back): ok"
