#!/usr/bin/env bash
# The main view driven as a user would: the program on the simulated network on its own Xvfb
# display, clicks and typing sent with xdotool, and what the devices received read from the
# request log that --sim-log writes. The stored level, group and grid of the last used setup
# shown and sent at the start; a typed level, a tooltip, Mute All, and File > Save As; SIGINT
# ends the program, and the next start opens the saved setup with the same group and grid and the
# typed level, and honours tooltips switched off; each start writes them back.
# The home starts with a setup of the default scenario's devices laid out (a fresh home would open
# the layout wizard instead of the main view).
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

# The setup's stored values (the fixture has -90 dB, a grid of 7 rings and the group "Group"), and
# the ones the view shows for them.
TOOLTIPS=on use_laid_out_setup "Control Room"
sed -i -e 's/^Volume: .*/Volume: -37/' -e 's/^GridSize: .*/GridSize: 4/' -e 's/^Group_Name:.*/Group_Name:Studio A/' "$setup"
shows() { echo "Main view shows the level $1 dB, the group \"Studio A\" and 4 rings"; }
# The file $1 holds the level $2, the grid and the group name (after the start $3).
check_stored() {
    tr -d '\r' < "$1" > "$work/stored.txt"
    grep -qx "Volume: $2" "$work/stored.txt" || fail "$3: $1 holds $(grep "^Volume:" "$work/stored.txt"), not $2"
    grep -qx "GridSize: 4" "$work/stored.txt" || fail "$3: $1 holds $(grep "^GridSize:" "$work/stored.txt"), not 4"
    grep -qx "Group_Name:Studio A" "$work/stored.txt" || fail "$3: $1 lost the group's name"
}

start_display
start_program "$work/app.out"
wait_for_start_up

# 0. The stored level reached the devices (-37 dB, a gain of 0x01CEDC), never the fixture's -90 dB
# (0x000109), and the view shows the level, the group and the grid.
expect_after 0 ': FF 1F 01 CE DC$' "the stored level -37"
grep -E ': FF 1F 00 01 09$' "$requests" && fail "the level -90 was sent"
WHOLE_LINE=1 wait_log 0 "$(shows -37.0)" 30 "the view does not show the stored level, group and grid"
# The main window is the program's one window once the splash has gone: no hidden window stays,
# and the tray icon has none where the display has no tray (each costs a repaint timer at the
# display's refresh rate).
poll '[ "$(program_windows)" = "$window" ]' 100 ||
    fail "windows besides the main one ($window): $(program_windows | tr '\n' ' ')"

# 1. A typed level: "20" is -20 dB, a gain of 0x0CCCCC. The click puts the keyboard into the field.
before=$(mark)
type_in_field "Level" "20"
expect_after "$before" ': FF 1F 0C CC CC$' "typed level -20"

# 2. Tooltips: the one on Mute All appears once the mouse rests there and goes 8 s later (the
# mouse comes from the level field, another tip, so the tip is a new one). Its lifetime is read from
# the times the program logs it shown and gone, on its own clock: how late this run looks does not
# count.
tooltip_shown() { [ -n "$(popup_windows tooltip)" ]; }
before=$(log_mark)
point_at_control "Mute All"
wait_log "$before" "Tooltip shown at " 10 "no tooltip on Mute All"
poll tooltip_shown 50 || fail "no tooltip window on Mute All"
# The first tip shown after the mark and the first "gone" after it (the level field's tip may go
# before the new one shows).
tip_times() { log_since "$before" | awk '/^Tooltip shown at [0-9]+ ms$/ && !s { s = $4 } /^Tooltip gone at [0-9]+ ms$/ && s { print s, $4; exit }'; }
poll '[ -n "$(tip_times)" ]' 300 || fail "the tooltip was not logged gone within 30 s of its showing"
read -r shown_at gone_at <<< "$(tip_times)"
lived=$((gone_at - shown_at))
[ "$lived" -ge 8000 ] || fail "the tooltip went after $lived ms, before 8 s"
[ "$lived" -le 10000 ] || fail "the tooltip stayed $lived ms, longer than 8 s"
poll '! tooltip_shown' 50 || fail "the tooltip's window stayed after the program hid it"

# 3. Mute All: the muted master level.
before=$(mark)
click_control "Mute All"
expect_after "$before" ': FF 1F 00 00 08$' "Mute All"

# 4. File > Save As..., then the save dialog.
setup="$setup_files/Studio.tyr"
before=$(log_mark)
menu "File" "Save As..."
save_in_chooser "$before" "Studio" "ORV4 - Save As..." "$setup"

stop_program
log_has "shutdown at: " || fail "no orderly shutdown"
check_stored "$setup" -20 "the first start"

# 5. The next start opens the setup saved last; with tooltips switched off in the settings (Settings >
# Tooltips > Disabled stores this), no tooltip shows while the mouse rests on Mute All.
settings_file="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
sed -i 's#</PROPERTIES>#  <VALUE name="EnableTooltips" val="0"/>\n</PROPERTIES>#' "$settings_file"
before=$(log_mark)
start_program "$work/app2.out"
log_since "$before" | grep "^ReadSetup END" > /dev/null || fail "the second start read no setup"
log_since "$before" | grep -xF $'\tOpening '"$setup" > /dev/null || fail "the second start did not open $setup"
WHOLE_LINE=1 wait_log "$before" "$(shows -20.0)" 30 "the second start does not show the saved level, group and grid"
point_at_control "Mute All"
sleep 2 # three times the rest after which a tip would show
tooltip_shown && fail "a tooltip although tooltips are off"
stop_program
check_stored "$setup" -20 "the second start"
echo "main view end to end (stored level, group and grid, typed level, tooltips, Mute All, File > Save As, reopened at the next start, SIGINT): ok"
