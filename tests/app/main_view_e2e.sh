#!/usr/bin/env bash
# The main view driven as a user would: the program on the simulated network on its own Xvfb
# display, clicks and typing sent with xdotool, and what the devices received read from the
# request log that --sim-log writes. A typed level, a tooltip, Mute All, and File > Save As; SIGINT
# ends the program, and the next start opens the saved setup and honours tooltips switched off.
# The home starts with a setup of the default scenario's devices laid out (a fresh home would open
# the layout wizard instead of the main view).
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

TOOLTIPS=on use_laid_out_setup "Control Room"
start_display
start_program "$work/app.out"
wait_for_start_up

# Where the main view's children are: the page is laid out by MainViewLayout at 900 wide: Mute All
# {0,56,100,32}, the level text {108,24,100,32}.

# 1. A typed level: "20" is -20 dB, a gain of 0x0CCCCC. The click puts the keyboard into the field.
before=$(mark)
click_at 158 40
keys_to "$window" ctrl+a BackSpace
type_into "$window" "20"
keys_to "$window" Return
expect_after "$before" ': FF 1F 0C CC CC$' "typed level -20"

# 2. Tooltips: the one on Mute All appears once the mouse rests there and goes 8 s later (the
# mouse comes from the level field, another tip, so the tip is a new one).
tooltip_shown() { [ -n "$(popup_windows tooltip)" ]; }
xdotool mousemove --window "$window" $((page_x + 50)) $((page_y + 72))
poll tooltip_shown 50 || fail "no tooltip on Mute All"
sleep 6 # the tip stays 8 s
tooltip_shown || fail "the tooltip went before 8 s"
poll '! tooltip_shown' 60 || fail "the tooltip stayed longer than 8 s"

# 3. Mute All: the muted master level.
before=$(mark)
click_at 50 72
expect_after "$before" ': FF 1F 00 00 08$' "Mute All"

# 4. File > Save As...: the menu from the keyboard (New, Open..., Open Recent (the fixture is in the
# recent list), Save, Save As...), then the save dialog.
setup="$setup_files/Studio.tyr"
before=$(log_mark)
menu 0 Down Down Down Down Down Return
save_in_chooser "$before" "Studio" "ORV4 - Save As..." "$setup"

stop_program
log_has "shutdown at: " || fail "no orderly shutdown"

# 5. The next start opens the setup saved last; with tooltips switched off in the settings (Settings >
# Tooltips > Disabled stores this), no tooltip shows while the mouse rests on Mute All.
settings_file="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
sed -i 's#</PROPERTIES>#  <VALUE name="EnableTooltips" val="0"/>\n</PROPERTIES>#' "$settings_file"
before=$(log_mark)
start_program "$work/app2.out"
log_since "$before" | grep "^ReadSetup END" > /dev/null || fail "the second start read no setup"
log_since "$before" | grep -xF $'\tOpening '"$setup" > /dev/null || fail "the second start did not open $setup"
xdotool mousemove --window "$window" $((page_x + 50)) $((page_y + 72))
sleep 2 # three times the rest after which a tip would show
tooltip_shown && fail "a tooltip although tooltips are off"
stop_program
echo "main view end to end (typed level, tooltips, Mute All, File > Save As, reopened at the next start, SIGINT): ok"
