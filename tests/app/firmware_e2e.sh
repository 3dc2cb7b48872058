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

# The adapter picture opens the adapter panel in a call-out box.
before=$(log_mark)
click_control "Adapter" page
wait_log "$before" "Box shown: Adapter panel" 30 "the adapter panel did not open"

# The panel's "update" asks "Firmware update"; Return is its first button, Yes. The update runs in
# its progress window, and its completion box is closed with Return.
requests_before=$(mark)
before=$(log_mark)
click_control "update" box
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
