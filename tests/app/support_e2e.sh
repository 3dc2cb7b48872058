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

# 1. User > Login: the account's e-mail address and password typed into the page's fields, then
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

# 2. User > Services > Get Support.
before=$(log_mark)
menu "User" "Services" "Get Support"
wait_log "$before" "Showing the page CloudSupport" 30 "User > Services > Get Support showed no support page"

# The description typed into its field, then Send. The request goes in its progress window, and a
# box says it was sent.
click_control "Description"
description="The subwoofer hums above -20 dB"
type_into "$pointed" "$description"
before=$(log_mark)
click_control "Send"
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

# 3. Settings > Language > German: the page is built again in German.
config="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
before=$(log_mark)
menu "Settings" "Language" "German"
wait_log "$before" "Showing the page MonitorController" 30 "the page was not built again in German"
poll 'grep -q "name=\"language\" val=\"German\"" "$config"' 100 || fail "the settings file holds no German: $(cat "$config")"

# 4. File > Save, its texts now German (Datei > Speichern): the setup file, removed first, is
# written again.
rm "$setup"
menu "Datei" "Speichern"
poll '[ -s "$setup" ]' 100 || fail "File > Save wrote no $setup"
grep -q "Magic: ORV4_v2" "$setup" || fail "the saved file is no setup"

stop_program
grep -q "name=\"language\" val=\"German\"" "$config" || fail "the language was lost on the way out"
echo "support request and menu settings end to end (Login, Get Support, Send, German, Save): ok"
