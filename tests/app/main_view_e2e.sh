#!/usr/bin/env bash
# The main view driven as a user would: the program on the simulated network on its own Xvfb
# display, clicks and typing sent with xdotool, and what the devices received read from the
# request log that --sim-log writes. A typed level, Mute All, a tooltip, and File > Save As; SIGINT
# ends the program, and the next start opens the saved setup and honours tooltips switched off.
# The home starts with a setup of the default scenario's devices laid out (a fresh home would open
# the layout wizard instead of the main view).
set -euo pipefail
program=${1:?the orv4 program}

source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
start_display
# The main window, once the start-up has reached the devices.
start_program "$work/app.out"
wait_for_start_up

# Where the main view's children are: the page is laid out by MainViewLayout at 900 wide: Mute All
# {0,56,100,32}, the level text {108,24,100,32}.

# 1. A typed level: "20" is -20 dB, a gain of 0x0CCCCC.
before=$(mark)
click_at 158 40
sleep 0.3
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 50 "20"
xdotool key Return
expect_after "$before" ': FF 1F 0C CC CC$' "typed level -20"

# 2. Mute All: the muted master level. On a busy machine the first click after typing may reach
# the window before it takes clicks again: one more click when no frame came.
before=$(mark)
click_at 50 72
if ! poll "since $before | grep -E ': FF 1F 00 00 08$' > /dev/null" 30; then
    click_at 50 72
fi
expect_after "$before" ': FF 1F 00 00 08$' "Mute All"

# 3. Tooltips: the one on Mute All appears after the mouse rested and is gone 8 s later. The mouse
# leaves for the title bar first (no tip there): the click on Mute All hid its tip, and a tip comes
# back only once the mouse has been elsewhere.
tooltip_shown() { xdotool search --onlyvisible --name '^tooltip$' > /dev/null 2>&1; }
xdotool mousemove --window "$window" 400 10
poll '! tooltip_shown' 30 || fail "a tooltip over the title bar"
sleep 0.7
xdotool mousemove --window "$window" $((page_x + 50)) $((page_y + 72))
poll tooltip_shown 30 || fail "no tooltip on Mute All"
sleep 7
poll '! tooltip_shown' 30 || fail "the tooltip stayed longer than 8 s"

# 4. File > Save As...: the menu from the keyboard (New, Open..., Open Recent (the fixture is in the
# recent list), Save, Save As...), then the save dialog.
setup="$setup_files/Studio.tyr"
menu Down Down Down Down Down Return
save_in_chooser "Studio" "$setup"

stop_program
grep -q "shutdown at: " "$applog" || fail "no orderly shutdown"

# 5. The next start opens the setup saved last; with tooltips switched off in the settings (Settings >
# Tooltips > Disabled stores this), no tooltip shows.
settings_file="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
sed -i 's#</PROPERTIES>#  <VALUE name="EnableTooltips" val="0"/>\n</PROPERTIES>#' "$settings_file"
log_before=$(wc -l < "$applog")
second_start() { tail -n +"$((log_before + 1))" "$applog" | tr -d "\r"; }
start_program "$work/app2.out"
poll 'second_start | grep "^ReadSetup END" > /dev/null' 100 || fail "the second start read no setup"
second_start | grep -xF $'\tOpening '"$setup" > /dev/null || fail "the second start did not open $setup"
window=$(xdotool search --onlyvisible --name '^ORV4  ' | head -n 1)
xdotool mousemove --window "$window" $((page_x + 50)) $((page_y + 72))
sleep 2
tooltip_shown && fail "a tooltip although tooltips are off"
stop_program
echo "main view end to end (typed level, Mute All, tooltips, File > Save As, reopened at the next start, SIGINT): ok"
