#!/usr/bin/env bash
# The main view driven as a user would: the program on the simulated network on its own Xvfb
# display, clicks and typing sent with xdotool, and what the devices received read from the
# request log that --sim-log writes. A typed level, Mute All, a tooltip, and File > Save As; SIGINT
# ends the program, and the next start opens the saved setup and honours tooltips switched off.
# The home starts with a setup of the default scenario's devices laid out (a fresh home would open
# the layout wizard instead of the main view).
set -euo pipefail
program=${1:?the orv4 program}
fixture="$(cd "$(dirname "$0")/../data/setup" && pwd)/all-models-placed.tyr"

source "$(dirname "$0")/window_run.sh"

# The last used setup: the fixture, copied into the setup files folder.
setup_files="$HOME/Documents/Korvan/ORV4/Setup Files"
mkdir -p "$setup_files" "$XDG_CONFIG_HOME/Korvan"
cp "$fixture" "$setup_files/Control Room.tyr"
cat > "$XDG_CONFIG_HOME/Korvan/ORVv4.cfg" << EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="lastUsedSetup" val="$setup_files/Control Room.tyr"/>
</PROPERTIES>
EOF
start_display
# The main window, once the start-up has reached the devices.
start_program "$work/app.out"
poll 'grep -q " FF 1F " "$requests" 2>/dev/null' 200 || fail "no master level sent at start-up"
sleep 1 # the start-up's last frames

# Where the main view's children are: the window has a 1-pixel border and a 26-pixel title bar
# (JUCE's own, no native title bar), the content a 24-pixel menu bar above the page, and the page
# is laid out by MainViewLayout at 900 wide: Mute All {0,56,100,32}, the level text
# {108,24,100,32}.
page_x=1 page_y=$((1 + 26 + 24))
click_at() { # x y in the page
    xdotool mousemove --window "$window" $((page_x + $1)) $((page_y + $2)) sleep 0.2 click 1
}

# Every new line of the request log after the mark.
mark() { wc -l < "$requests"; }
since() { tail -n +"$(($1 + 1))" "$requests"; }
expect_after() { # mark, pattern, what
    poll "since $1 | grep -qE '$2'" 50 || fail "$3: no frame matching '$2'"
}

# 1. A typed level: "20" is -20 dB, a gain of 0x0CCCCC.
before=$(mark)
click_at 158 40
sleep 0.3
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 50 "20"
xdotool key Return
expect_after "$before" ': FF 1F 0C CC CC$' "typed level -20"

# 2. Mute All: the muted master level.
before=$(mark)
click_at 50 72
expect_after "$before" ': FF 1F 00 00 08$' "Mute All"

# 3. Tooltips: the one on Mute All appears after the mouse rested and is gone 8 s later.
tooltip_shown() { xdotool search --onlyvisible --name '^tooltip$' > /dev/null 2>&1; }
xdotool mousemove --window "$window" $((page_x + 50)) $((page_y + 72))
poll tooltip_shown 30 || fail "no tooltip on Mute All"
sleep 7
poll '! tooltip_shown' 30 || fail "the tooltip stayed longer than 8 s"

# 4. File > Save As...: the menu from the keyboard (New, Open..., Open Recent (the fixture is in the
# recent list), Save, Save As...), the name typed into the file chooser's name box, which lies 62
# pixels above the chooser's bottom edge.
setup="$HOME/Documents/Korvan/ORV4/Setup Files/Studio.tyr"
xdotool mousemove --window "$window" 20 38 sleep 0.2 click 1
sleep 0.5
xdotool key Down Down Down Down Down Return
find_chooser() { chooser=$(xdotool search --onlyvisible --name '^ORV4 - Save As' 2>/dev/null | head -n 1); [ -n "$chooser" ]; }
poll find_chooser 50 || fail "no Save As chooser"
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove --window "$chooser" 120 $((HEIGHT - 62)) sleep 0.2 click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 50 "Studio"
xdotool key Return
poll '[ -s "$setup" ]' 50 || fail "Save As wrote no $setup"
poll '! find_chooser' 50 || fail "the chooser stayed"

stop_program
grep -q "shutdown at: " "$applog" || fail "no orderly shutdown"

# 5. The next start opens the setup saved last; with tooltips switched off in the settings (Settings >
# Tooltips > Disabled stores this), no tooltip shows.
settings_file="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
sed -i 's#</PROPERTIES>#  <VALUE name="EnableTooltips" val="0"/>\n</PROPERTIES>#' "$settings_file"
log_before=$(wc -l < "$applog")
second_start() { tail -n +"$((log_before + 1))" "$applog" | tr -d "\r"; }
start_program "$work/app2.out"
poll 'second_start | grep -q "^ReadSetup END"' 100 || fail "the second start read no setup"
second_start | grep -qxF $'\tOpening '"$setup" || fail "the second start did not open $setup"
window=$(xdotool search --onlyvisible --name '^ORV4  ' | head -n 1)
xdotool mousemove --window "$window" $((page_x + 50)) $((page_y + 72))
sleep 2
tooltip_shown && fail "a tooltip although tooltips are off"
stop_program
echo "main view end to end (typed level, Mute All, tooltips, File > Save As, reopened at the next start, SIGINT): ok"
