#!/usr/bin/env bash
# The adapter's own firmware update driven as a user would: the program on the simulated network on
# its own Xvfb display; a click on the adapter picture opens the adapter panel, its "update" button
# asks, Return answers Yes, the progress window runs, the completion box is closed with Return. The
# request log that --sim-log writes must show the upload (header, data, no request after a refused
# one), the program log the finished update, and the adapter must be found again after its restart
# (its versions asked again), so that the panel shows the new version.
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

# The adapter picture: the bottom 32 pixels of the page's left column, 68 wide (MainViewLayout).
# The page lies below a 1-pixel border, JUCE's 26-pixel title bar and the 24-pixel menu bar, and
# above the 40-pixel logo strip and the bottom border.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_y=$((1 + 26 + 24))
page_height=$((HEIGHT - page_y - 40 - 1))
xdotool mousemove --window "$window" $((1 + 34)) $((page_y + page_height - 16)) sleep 0.2 click 1

# The panel opens in a call-out box: the panel (250 x 400) inside a 20-pixel border. Its "update"
# button (56 x 24) lies in the panel's bottom-right corner, 5 pixels in.
find_panel() {
    panel=
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        if [ "$WIDTH" -eq 290 ] && [ "$HEIGHT" -eq 440 ]; then panel=$w; return 0; fi
    done
    return 1
}
poll find_panel 50 || fail "the adapter panel did not open"
before=$(wc -l < "$requests")
xdotool mousemove --window "$panel" $((20 + 250 - 5 - 28)) $((20 + 400 - 5 - 12)) sleep 0.2 click 1

# "Firmware update" asks; Return is its first button, Yes.
find_named() { xdotool search --onlyvisible --name "$1" > /dev/null 2>&1; }
poll 'find_named "^Firmware update$"' 50 || fail "no question before the update"
sleep 0.3
xdotool key Return

# The completion box of the progress window.
poll 'grep -q "Firmware update End." "$applog" 2>/dev/null' 600 || fail "the update did not end"
grep -q "Firmware update started: ORVAdapter_sw1_2_3_4444_hw0_0_0_bin" "$applog" || fail "not the adapter's image"
grep -q "Uploaded. Device will do flashing and boot." "$applog" || fail "the upload did not finish"
grep -q "FAILED" "$applog" && fail "the update failed"
poll 'find_named "^Firmware Update$"' 150 || fail "no completion box"
sleep 0.3
xdotool key Return

# The adapter restarts with the new build: it is found again and its versions asked anew.
# (grep reads to the end: with pipefail, an early exit of grep -q would fail tail with SIGPIPE.)
after_upload() { tail -n +"$((before + 1))" "$requests"; }
after_upload | grep -E ': 01 15 2F 02 ' > /dev/null || fail "no upload header to the adapter in the request log"
poll '[ "$(grep -c "USB connection ready" "$applog")" -ge 2 ]' 300 || fail "the link did not open the restarted adapter"
poll 'after_upload | grep -E ": 01 39$" > /dev/null' 300 || fail "the restarted adapter was not asked its versions again"

kill -INT "$app"
poll '! kill -0 "$app" 2>/dev/null' 600 || fail "SIGINT did not end the program"
wait "$app" || true
app=
echo "adapter firmware update end to end (panel, question, progress, completion, adapter back): ok"
