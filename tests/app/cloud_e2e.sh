#!/usr/bin/env bash
# The cloud setups driven as a user would, against the loopback stand-in that --sim starts: the
# setup saved as "Studio" (File > Save As...), User > Login with the scenario's account, File > Save
# to Cloud, the local "Studio.tyr" removed, then File > Open from Cloud, the "Studio" row ticked and
# Open: the cloud's copy comes back with the saved size, the program reads it, and the setups folder
# holds neither "setup.zip" nor "Studio.zip" afterwards.
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

# The cloud's menu items are on the main view: a laid-out setup (a fresh home opens the layout
# wizard).
use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# The page is 900 wide, and its height ends 40 pixels (the logo strip) above the bottom border.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_height=$((HEIGHT - page_y - 40 - 1))

# 1. File > Save As... "Studio" (New, Open..., Open Recent (the fixture is in the recent list), Save,
# Save As...).
setups=$setup_files
menu Down Down Down Down Down Return
save_in_chooser "Studio" "$setups/Studio.tyr"
sleep 0.5

# 2. User > Login: the page's e-mail and password boxes (352 wide, centred, at 130 and 170) and its
# Login button (150 x 32, right-aligned with the boxes, 42 pixels above the page's bottom).
menu Right Right Right Right Down Return # File, Group Preset, Setup, Settings, User
sleep 1
click_at 450 144
xdotool type --delay 30 "demo@example.org"
click_at 450 184
xdotool type --delay 30 "demo"
click_at 551 $((page_height - 42 - 16))
close_box "(none)" # "Logged in"

# 3. File > Save to Cloud (New, Open..., Open Recent, Save, Save As..., Open from Cloud, Save to
# Cloud).
menu Down Down Down Down Down Down Down Return
close_box "Save to Cloud"
sleep 0.5

# 4. File > Open from Cloud: the rows list the account's two setups and the one just saved; the
# third row chosen by a click on its name, which ticks it (the page is 600 wide and centred, rows 40
# apart from y 76), then Open (150 x 32, right of the centre, 42 pixels above the bottom). A click
# the program missed is tried again: choosing a row twice keeps it chosen.
saved_bytes=$(wc -c < "$setups/Studio.tyr")
rm "$setups/Studio.tyr" # only the cloud's copy can bring it back
menu Down Down Down Down Down Down Return
sleep 2
opening() { xdotool search --onlyvisible --name '^Open from Cloud$' > /dev/null 2>&1 || box_shown "Open from Cloud"; }
for _ in 1 2 3; do
    click_at 450 $((70 + 2 * 40 + 18))
    sleep 0.3
    click_at 535 $((page_height - 42 - 16))
    poll opening 50 && break
done
close_box "Open from Cloud"
poll 'applog_has "Opening $setups/Studio.tyr"' 100 || fail "the downloaded setup was not opened"
[ "$(wc -c < "$setups/Studio.tyr")" = "$saved_bytes" ] || fail "the downloaded setup differs from the saved one"
[ -e "$setups/Studio.zip" ] && fail "Studio.zip remained"
[ -e "$setups/setup.zip" ] && fail "setup.zip remained"

stop_program
echo "cloud setups end to end (Save As, Login, Save to Cloud, Open from Cloud): ok"
