#!/usr/bin/env bash
# The cloud setups driven as a user would, against the loopback stand-in that --sim starts: the
# setup saved as "Studio" (File > Save As...), User > Login with the scenario's account, File > Save
# to Cloud, the local "Studio.tyr" removed, then File > Open from Cloud, the "Studio" row ticked and
# Open: the cloud's copy comes back with the saved size, the program reads it, and the setups folder
# holds neither "setup.zip" nor "Studio.zip" afterwards.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

# The cloud's menu items are on the main view: a laid-out setup (a fresh home opens the layout
# wizard).
use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# 1. File > Save As... "Studio".
setups=$setup_files
before=$(log_mark)
menu "File" "Save As..."
save_in_chooser "$before" "Studio" "ORV4 - Save As..." "$setups/Studio.tyr"
# The main view is built again after the save; the menus are used once it shows.
wait_log "$before" "Showing the page MonitorController" 30 "no main view after the save"

# 2. User > Login: the account's e-mail address and password typed into the page's fields, then
# its Login button.
before=$(log_mark)
menu "User" "Login"
wait_log "$before" "Showing the page CloudLogin" 30 "User > Login showed no login page"
click_control "Email Address"
type_into "$pointed" "demo@example.org"
click_control "Password"
type_into "$pointed" "demo"
click_control "Login"
answer_box "Logged in" "$before" Return OK
# The login shows the main view again once the controller thread has run what was queued before
# it, which may come after the box has closed; "Save to Cloud" can be chosen only on the main view
# (the menus are built as they open), so File is opened once the main view shows.
wait_log "$before" "Showing the page MonitorController" 30 "no main view after the login"

# 3. File > Save to Cloud: the transfer's box, without a title, says it is saved.
before=$(log_mark)
menu "File" "Save to Cloud"
wait_log "$before" "Job ended: Save to Cloud" 60 "the setup was not saved to the cloud"
answer_box "" "$before" Return OK

# 4. File > Open from Cloud: once the rows list the account's two setups and the one just saved,
# the row "Studio.tyr" ticked, then Open.
saved_bytes=$(wc -c < "$setups/Studio.tyr")
rm "$setups/Studio.tyr" # only the cloud's copy can bring it back
before=$(log_mark)
menu "File" "Open from Cloud"
wait_log "$before" "Showing the page CloudOpen" 30 "File > Open from Cloud showed no list"
wait_log "$before" "Cloud setups listed: 3" 60 "the cloud's list did not come"
click_control "Studio.tyr" page
click_control "Open" page
wait_log "$before" "Job ended: Open from Cloud" 60 "the setup was not opened from the cloud"
answer_box "" "$before" Return OK
wait_log "$before" "Opening $setups/Studio.tyr" 30 "the downloaded setup was not opened"
[ "$(wc -c < "$setups/Studio.tyr")" = "$saved_bytes" ] || fail "the downloaded setup differs from the saved one"
[ -e "$setups/Studio.zip" ] && fail "Studio.zip remained"
[ -e "$setups/setup.zip" ] && fail "setup.zip remained"

stop_program
echo "cloud setups end to end (Save As, Login, Save to Cloud, Open from Cloud): ok"
