#!/usr/bin/env bash
# The support request and two menu settings driven as a user would, against the loopback cloud
# stand-in that --sim starts: User > Login with the scenario's account, User > Services > Get
# Support, a description typed and Send; the stand-in's inbox (--sim-inbox) then holds the setup
# archive and the request's fields. Then Settings > Language > German, checked in the settings
# file, and File > Save, which writes the setup back to disk.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

inbox="$work/inbox"

# The cloud's menu items are on the main view: a laid-out setup (a fresh home opens the layout
# wizard).
use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out" --sim-inbox "$inbox"
wait_for_start_up

# The page is 900 wide, and its height ends 40 pixels (the logo strip) above the bottom border.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_height=$((HEIGHT - page_y - 40 - 1))

# 1. User > Login (logged out: Login, Services): the page's e-mail and password boxes (352 wide,
# centred, at 130 and 170) and its Login button (150 x 32, right-aligned with the boxes, 42 pixels
# above the page's bottom).
before=$(log_mark)
menu 4 Down Return
wait_log "$before" "Showing the page CloudLogin" 30 "User > Login showed no login page"
click_at 450 144
type_into "$window" "demo@example.org"
click_at 450 184
type_into "$window" "demo"
click_at 551 $((page_height - 42 - 16))
answer_box "Logged in" "$before" Return OK

# 2. User > Services > Get Support (logged in: the user's name as a header, Logout, Services).
before=$(log_mark)
menu 4 Down Down Right Return
wait_log "$before" "Showing the page CloudSupport" 30 "User > Services > Get Support showed no support page"

# The description box: 504 wide and centred, 61.83 % of the page high, 8 pixels above the buttons
# (32 high, 40 above the page's bottom), under the picture (which ends at 90) by 28 at least.
editor_height=$((page_height * 6183 / 10000))
editor_y=$((page_height - 48 - editor_height))
[ "$editor_y" -lt 118 ] && editor_y=118
click_at 450 $((editor_y + 40))
description="The subwoofer hums above -20 dB"
type_into "$window" "$description"
# Send: 150 x 32 at the right edge of the description box. The request goes in its progress
# window, and a box says it was sent.
before=$(log_mark)
click_at $((198 + 504 - 75)) $((page_height - 40 + 16))
wait_log "$before" "Job ended: " 60 "the support request did not end"
answer_box "Support Request Sent" "$before" Return OK

# The inbox holds the setup archive, with the setup in it, and the request's fields.
[ -s "$inbox/request.txt" ] || fail "the stand-in received no support request"
grep -qx "message=$description" "$inbox/request.txt" || fail "the description is not in the request: $(cat "$inbox/request.txt")"
grep -qx "setup_tyr=Control Room.tyr" "$inbox/request.txt" || fail "the request names no setup file: $(cat "$inbox/request.txt")"
grep -qx "attachment=AttachSetup" "$inbox/request.txt" || fail "the request attaches no setup: $(cat "$inbox/request.txt")"
grep -qx "user_os=Linux" "$inbox/request.txt" || fail "the request names another system: $(cat "$inbox/request.txt")"
archive=$(find "$inbox" -name "*.zip" | head -n 1)
[ -n "$archive" ] || fail "the stand-in received no setup archive: $(ls "$inbox")"
python3 - "$archive" << 'PY' || fail "the archive holds no setup"
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
sys.exit(0 if any(n.endswith("Control Room.tyr") for n in names) else 1)
PY
wait_log "$before" "Showing the page MonitorController" 30 "no main view after the request"

# 3. Settings > Language > German (MIDI Settings, Theme, Level Panel, Keyboard shortcuts, Language;
# Chinese, English, Finnish, French, German): the page is built again in German.
config="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
before=$(log_mark)
menu 3 Down Down Down Down Down Right Down Down Down Down Return
wait_log "$before" "Showing the page MonitorController" 30 "the page was not built again in German"
poll 'grep -q "name=\"language\" val=\"German\"" "$config"' 100 || fail "the settings file holds no German: $(cat "$config")"

# 4. File > Save (New, Open..., Open Recent, Save; the texts now German): the setup file, removed
# first, is written again.
rm "$setup"
menu 0 Down Down Down Down Return
poll '[ -s "$setup" ]' 100 || fail "File > Save wrote no $setup"
grep -q "Magic: ORV4_v2" "$setup" || fail "the saved file is no setup"

stop_program
grep -q "name=\"language\" val=\"German\"" "$config" || fail "the language was lost on the way out"
echo "support request and menu settings end to end (Login, Get Support, Send, German, Save): ok"
