#!/usr/bin/env bash
# The Tonecraft dialog driven as a user would: the program on the simulated network on its own Xvfb
# display, the setup saved under a name first (File > Save As), then Group Preset > Tonecraft,
# "Modified X-Curve" chosen in the preset list and Confirm: the devices receive their shelves, and
# the setup file holds the preset. (The acoustic editor needs placed devices with results, which a
# fresh home has not.)
set -euo pipefail
program=${1:?the orv4 program}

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

# Every new line of the request log after the mark.
mark() { wc -l < "$requests"; }
since() { tail -n +"$(($1 + 1))" "$requests"; }
expect_after() { # mark, pattern, what
    poll "since $1 | grep -qE '$2'" 50 || fail "$3: no frame matching '$2'"
}

# 1. File > Save As...: the setup gets a file, which Confirm then writes.
setup="$HOME/Documents/Korvan/ORV4/Setup Files/Studio.tyr"
xdotool mousemove --window "$window" 20 38 sleep 0.2 click 1
sleep 0.5
xdotool key Down Down Down Down Return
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

# 2. Group Preset > Tonecraft (Add, Duplicate, Delete, Tonecraft from the keyboard).
xdotool mousemove --window "$window" 80 38 sleep 0.2 click 1
sleep 0.5
xdotool key Down Down Down Down Return
find_dialog() { dialog=$(xdotool search --onlyvisible --name '^Tonecraft$' 2>/dev/null | head -n 1); [ -n "$dialog" ]; }
poll find_dialog 50 || fail "no Tonecraft window"

# 3. The preset list at (w - 155, h - 229, 150, 24) of the content, which lies inside the window's
# 1-pixel border below its 26-pixel title bar: "Modified X-Curve" is the fifth item.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
content_x=1 content_y=27 w=$((WIDTH - 2)) h=$((HEIGHT - 28))
before=$(mark)
xdotool mousemove --window "$dialog" $((content_x + w - 80)) $((content_y + h - 217)) sleep 0.3 click 1
sleep 0.7
xdotool key Down Down Down Down Return
expect_after "$before" ' 10 0E ' "the shelves sent to the devices"

# 4. Confirm at (w - 150, h - 40, 150, 32): the window goes and the setup file holds preset 4.
xdotool mousemove --window "$dialog" $((content_x + w - 75)) $((content_y + h - 24)) sleep 0.3 click 1
poll '! find_dialog' 50 || fail "the Tonecraft window stayed after Confirm"
poll 'tr -d "\r" < "$setup" | grep -q "^Group_RoomProfile: *4$"' 50 || fail "the setup file does not hold preset 4"

kill -INT "$app"
poll '! kill -0 "$app" 2>/dev/null' 600 || fail "SIGINT did not end the program"
wait "$app" || true
app=
echo "Tonecraft end to end (Save As, Group Preset > Tonecraft, a preset chosen and sent, Confirm writes it): ok"
