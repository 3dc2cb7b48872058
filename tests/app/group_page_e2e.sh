#!/usr/bin/env bash
# The group settings page driven as a user would: the program on the simulated network on its own
# Xvfb display, Group Preset > Edit from the main view, a group name typed, 80 Hz chosen in the
# crossover list and Confirm Group pressed; the setup was never saved, so the save dialog asks for
# a file in "Setup Files". The saved file holds the group's name, its crossover and the devices'
# placements, and the subwoofers received the crossover (read from the request log of --sim-log).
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
    echo "--- program log (last 60 lines)"; tail -n 60 "$applog" 2>/dev/null || true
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

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.out" &
xvfb=$!
poll '[ -s "$work/display" ]' 100 || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

"$program" --sim --sim-log "$requests" > "$work/app.out" 2>&1 &
app=$!

find_window() { window=$(xdotool search --onlyvisible --name '^ORV4  ' 2>/dev/null | head -n 1); [ -n "$window" ]; }
poll find_window 300 || fail "no main window within 30 s"
poll '! xdotool search --onlyvisible --name "Welcome to my app" > /dev/null 2>&1' 100 || fail "the splash stayed"
poll 'grep -q " FF 1F " "$requests" 2>/dev/null' 200 || fail "no master level sent at start-up"
sleep 1

# The window has a 1-pixel border and a 26-pixel title bar, the content a 24-pixel menu bar above
# the page.
page_x=1 page_y=$((1 + 26 + 24))
click_at() { # x y in the page
    xdotool mousemove --window "$window" $((page_x + $1)) $((page_y + $2)) sleep 0.2 click 1
}
mark() { wc -l < "$requests"; }
since() { tail -n +"$(($1 + 1))" "$requests"; }

# 1. Group Preset > Edit: the File menu opened, Right to "Group Preset", its third item (Add,
# Duplicate, Edit).
xdotool mousemove --window "$window" 20 38 sleep 0.2 click 1
sleep 0.5
xdotool key Right
sleep 0.3
xdotool key Down Down Down Return
sleep 1

# 2. The name typed into the name editor (the left column: the editor at y 56).
click_at 75 68
sleep 0.3
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 50 "Front Wall"
xdotool key Return

# 3. 80 Hz in the crossover list (y 231): its pop-up opens on the group's 85 Hz, one item above.
# Every subwoofer of the group takes it at once: request 3B with 0x50.
before=$(mark)
click_at 75 243
sleep 0.5
xdotool key Up Return
poll "since $before | grep -qE ' 3B 00 50$'" 50 || fail "no 80 Hz crossover sent"
sleep 1

# 4. Confirm Group at the bottom right of the page (the logo strip of 40 lies under the page). The
# setup was never saved: the save dialog, the name typed into its name box (62 pixels above its
# bottom edge).
eval "$(xdotool getwindowgeometry --shell "$window")"
page_w=$((WIDTH - 2)) page_h=$((HEIGHT - 1 - 26 - 24 - 40 - 1))
click_at $((page_w - 75)) $((page_h - 24))
find_chooser() { chooser=$(xdotool search --onlyvisible --name '^ORV4 - Save As' 2>/dev/null | head -n 1); [ -n "$chooser" ]; }
poll find_chooser 50 || fail "no save dialog after Confirm Group"
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove --window "$chooser" 120 $((HEIGHT - 62)) sleep 0.2 click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 50 "Front Wall Setup"
xdotool key Return

# 5. The file in "Setup Files": the group's name, its global crossover and every device's place.
setup="$HOME/Documents/Korvan/ORV4/Setup Files/Front Wall Setup.tyr"
poll '[ -s "$setup" ]' 50 || fail "Confirm Group wrote no $setup"
poll 'grep -q "The page Calibrate" "$applog"' 50 || fail "Confirm Group did not ask for the calibration page"
tr -d '\r' < "$setup" > "$work/setup.txt"
grep -qx "Group_Name:Front Wall" "$work/setup.txt" || fail "the file lacks the group's name"
grep -qx "Group_Crossover:80" "$work/setup.txt" || fail "the file lacks the crossover"
grep -qx "Group_Crossover_GlobalMode:1" "$work/setup.txt" || fail "the crossover is not global"
placed=$(grep -c "^XPos:[0-9]" "$work/setup.txt" || true)
[ "$placed" -ge 2 ] || fail "the file holds no placements"
echo "group page end to end (Group Preset > Edit, name, 80 Hz, Confirm Group, saved through the save dialog): ok"
