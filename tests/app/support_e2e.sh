#!/usr/bin/env bash
# The support request and two menu settings driven as a user would, against the loopback cloud
# stand-in that --sim starts: User > Login with the scenario's account, User > Services > Get
# Support, a description typed and Send; the stand-in's inbox (--sim-inbox) then holds the setup
# archive and the request's fields. Then Settings > Language > German, checked in the settings
# file, and File > Save, which writes the setup back to disk.
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

inbox="$work/inbox"
# The window run's start, with the stand-in's inbox kept in $inbox.
start_program_with_inbox() {
    "$program" --sim --sim-log "$requests" --sim-inbox "$inbox" > "$1" 2>&1 &
    app=$!
    poll find_window 300 || fail "no main window within 30 s"
    poll '! xdotool search --onlyvisible --name "Welcome to my app" > /dev/null 2>&1' 100 || fail "the splash stayed"
}

# The cloud's menu items are on the main view: a laid-out setup (a fresh home opens the layout
# wizard).
use_laid_out_setup "Control Room"
start_display
start_program_with_inbox "$work/app.out"
wait_for_start_up

# The page is 900 wide, and its height ends 40 pixels (the logo strip) above the bottom border.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_height=$((HEIGHT - page_y - 40 - 1))
# A box: a visible window of the program other than the main window and the progress window named
# $1 (JUCE also keeps a 1 x 1 window).
box_shown() {
    local w WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
        [ "$WIDTH" -gt 10 ] && return 0
    done
    return 1
}
close_box() { # the box after the progress window named $1, closed with Return
    poll "box_shown '$1'" 300 || fail "no box after \"$1\""
    sleep 0.3
    xdotool key Return
    poll "! box_shown '$1'" 50 || fail "the box after \"$1\" stayed"
}
applog_has() { tr -d "\r" < "$applog" | grep -F "$1" > /dev/null; }

# 1. User > Login (logged out: Login, Services): the page's e-mail and password boxes (352 wide,
# centred, at 130 and 170) and its Login button (150 x 32, right-aligned with the boxes, 42 pixels
# above the page's bottom).
menu Right Right Right Right Down Return
poll 'applog_has "Showing the page CloudLogin"' 50 || fail "User > Login showed no login page"
sleep 0.5
click_at 450 144
xdotool type --delay 30 "demo@example.org"
click_at 450 184
xdotool type --delay 30 "demo"
click_at 551 $((page_height - 42 - 16))
close_box "(none)" # "Logged in"
sleep 0.5

# 2. User > Services > Get Support (logged in: the user's name as a header, Logout, Services).
menu Right Right Right Right Down Down Right Return
poll 'applog_has "Showing the page CloudSupport"' 50 || fail "User > Services > Get Support showed no support page"
sleep 0.5

# The description box: 504 wide and centred, 61.83 % of the page high, 8 pixels above the buttons
# (32 high, 40 above the page's bottom), under the picture (which ends at 90) by 28 at least.
editor_height=$((page_height * 6183 / 10000))
editor_y=$((page_height - 48 - editor_height))
[ "$editor_y" -lt 118 ] && editor_y=118
click_at 450 $((editor_y + 40))
sleep 0.3
description="The subwoofer hums above -20 dB"
xdotool type --delay 30 "$description"
sleep 0.3
# Send: 150 x 32 at the right edge of the description box.
click_at $((198 + 504 - 75)) $((page_height - 40 + 16))
close_box "Get Support" # "Support Request Sent"

# The inbox holds the setup archive, with the setup in it, and the request's fields.
poll '[ -s "$inbox/request.txt" ]' 100 || fail "the stand-in received no support request"
grep -qx "message=$description" "$inbox/request.txt" || fail "the description is not in the request: $(cat "$inbox/request.txt")"
grep -qx "setup_tyr=Control Room.tyr" "$inbox/request.txt" || fail "the request names no setup file: $(cat "$inbox/request.txt")"
grep -qx "attachment=AttachSetup" "$inbox/request.txt" || fail "the request attaches no setup: $(cat "$inbox/request.txt")"
grep -qx "user_os=Linux" "$inbox/request.txt" || fail "the request names another system: $(cat "$inbox/request.txt")"
archive=$(find "$inbox" -name "*.zip" | head -n 1)
[ -n "$archive" ] || fail "the stand-in received no setup archive: $(ls "$inbox")"
python3 - "$archive" << 'EOF' || fail "the archive holds no setup"
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
sys.exit(0 if any(n.endswith("Control Room.tyr") for n in names) else 1)
EOF
poll 'applog_has "Showing the page MonitorController"' 50 || fail "no main view after the request"
sleep 0.5

# 3. Settings > Language > German (MIDI Settings, Theme, Level Panel, Keyboard shortcuts, Language;
# Chinese, English, Finnish, French, German).
config="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
menu Right Right Right Down Down Down Down Down Right Down Down Down Down Return
poll 'grep -q "name=\"language\" val=\"German\"" "$config"' 100 || fail "the settings file holds no German: $(cat "$config")"

# 4. File > Save (New, Open..., Open Recent, Save; the texts now German): the setup file, removed
# first, is written again.
rm "$setup"
menu Down Down Down Down Return
poll '[ -s "$setup" ]' 100 || fail "File > Save wrote no $setup"
grep -q "Magic: ORV4_v2" "$setup" || fail "the saved file is no setup"

stop_program
grep -q "name=\"language\" val=\"German\"" "$config" || fail "the language was lost on the way out"
echo "support request and menu settings end to end (Login, Get Support, Send, German, Save): ok"
