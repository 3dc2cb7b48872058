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

for tool in xdotool Xvfb; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
requests="$work/requests.log"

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
applog="$XDG_STATE_HOME/Korvan/orv4.log"

fail() {
    echo "FAILED: $*"
    echo "--- request log (last 40 lines)"; tail -n 40 "$requests" 2>/dev/null || true
    echo "--- program log"; cat "$applog" 2>/dev/null || true
    echo "--- program output"; cat "$work/app.out" 2>/dev/null || true
    exit 1
}

# Polls up to $2 tenths of a second for the command in $1 to succeed.
poll() {
    for _ in $(seq 1 "$2"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# The own display: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.out" &
xvfb=$!
poll '[ -s "$work/display" ]' 100 || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

"$program" --sim --sim-log "$requests" > "$work/app.out" 2>&1 &
app=$!

# The main window (the title starts with "ORV4  " and the version), once the splash has gone and
# the start-up has reached the devices.
find_window() { window=$(xdotool search --onlyvisible --name '^ORV4  ' 2>/dev/null | head -n 1); [ -n "$window" ]; }
poll find_window 300 || fail "no main window within 30 s"
poll '! xdotool search --onlyvisible --name "Welcome to my app" > /dev/null 2>&1' 100 || fail "the splash stayed"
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

stop_program() {
    kill -INT "$app"
    # A sanitizer build on a loaded machine may take a while to save and stop.
    poll '! kill -0 "$app" 2>/dev/null' 600 || fail "SIGINT did not end the program"
    wait "$app" || true
    app=
}
stop_program
grep -q "shutdown at: " "$applog" || fail "no orderly shutdown"

# 5. The next start opens the setup saved last; with tooltips switched off in the settings (Settings >
# Tooltips > Disabled stores this), no tooltip shows.
settings_file="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
sed -i 's#</PROPERTIES>#  <VALUE name="EnableTooltips" val="0"/>\n</PROPERTIES>#' "$settings_file"
log_before=$(wc -l < "$applog")
second_start() { tail -n +"$((log_before + 1))" "$applog" | tr -d "\r"; }
"$program" --sim --sim-log "$requests" > "$work/app2.out" 2>&1 &
app=$!
poll find_window 300 || fail "no main window at the second start"
poll 'second_start | grep -q "^ReadSetup END"' 100 || fail "the second start read no setup"
second_start | grep -qxF $'\tOpening '"$setup" || fail "the second start did not open $setup"
window=$(xdotool search --onlyvisible --name '^ORV4  ' | head -n 1)
xdotool mousemove --window "$window" $((page_x + 50)) $((page_y + 72))
sleep 2
tooltip_shown && fail "a tooltip although tooltips are off"
stop_program
echo "main view end to end (typed level, Mute All, tooltips, File > Save As, reopened at the next start, SIGINT): ok"
