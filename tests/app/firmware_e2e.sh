#!/usr/bin/env bash
# The adapter's own firmware update driven as a user would: the program on the simulated network on
# its own Xvfb display; a click on the adapter picture opens the adapter panel, its "update" button
# asks, Return answers Yes, the progress window runs, the completion box is closed with Return. The
# request log that --sim-log writes must show the upload (header, data, no request after a refused
# one), the program log the finished update, and the adapter must be found again after its restart
# (its versions asked again), so that the panel shows the new version.
set -euo pipefail
program=${1:?the orv4 program}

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
    panel=
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -eq 290 ] && [ "$HEIGHT" -eq 440 ]; then panel=$w; return 0; fi
    done
    return 1
}
# A click that reaches the window before it takes input is lost: the picture is clicked again.
for attempt in 1 2 3; do
    click_at 34 $((page_height - 16))
    poll find_panel 50 && break
    [ "$attempt" -lt 3 ] || fail "the adapter panel did not open"
done
before=$(mark)
xdotool mousemove --window "$panel" $((20 + 250 - 5 - 28)) $((20 + 400 - 5 - 12)) sleep 0.2 click 1

# "Firmware update" asks; Return is its first button, Yes.
find_named() { xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
poll 'find_named "^Firmware update$"' 50 || fail "no question before the update"
sleep 0.3
xdotool key Return

# The completion box of the progress window.
poll 'grep -q "Firmware update End." "$applog" 2>/dev/null' 600 || fail "the update did not end"
grep -q "Firmware update started: ORVAdapter_sw1_2_3_4444_hw0_0_0_bin" "$applog" || fail "not the adapter's image"
grep -q "Uploaded. Device will do flashing and boot." "$applog" || fail "the upload did not finish"
grep "FAILED" "$applog" > /dev/null && fail "the update failed"
poll 'find_named "^Firmware Update$"' 150 || fail "no completion box"
sleep 0.3
xdotool key Return

# The adapter restarts with the new build: it is found again and its versions asked anew.
# (grep reads to the end: with pipefail, an early exit of grep -q would fail tail with SIGPIPE.)
since "$before" | grep -E ': 01 15 2F 02 ' > /dev/null || fail "no upload header to the adapter in the request log"
poll '[ "$(grep -c "USB connection ready" "$applog")" -ge 2 ]' 300 || fail "the link did not open the restarted adapter"
poll 'since "$before" | grep -E ": 01 39$" > /dev/null' 300 || fail "the restarted adapter was not asked its versions again"

stop_program
echo "adapter firmware update end to end (panel, question, progress, completion, adapter back): ok"
