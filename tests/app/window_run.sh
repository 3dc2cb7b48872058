# The shared opening of the window runs (tests/app/*_e2e.sh, each started as `<run> <orv4 program>`):
# the program on the simulated network on an Xvfb display of its own, in a home of its own, with
# the request log that --sim-log writes.
#
# Every step waits for state the run can see: a line of the program's log (a page shown and
# taking input, a box shown or closed with its button, a job ended), a frame in the request log,
# or a window seen by its id. Keys and typed text go to a window by its id, never to whatever has
# the focus; a click goes to a page or box the log has reported ready; no input is repeated. A
# failure prints the program log, the request log's tail, the visible windows and saves a
# screenshot of the display into the build folder.
#
# Gives: work, requests, applog, setup_files, fixtures, default_scenario, fail, poll,
# start_display, start_program, stop_program, wait_for_start_up, write_settings,
# use_laid_out_setup, scaled_scenario, scenario_phase, wait_for_devices; the program log's log_mark, log_since,
# log_has and wait_log; the request log's mark, since and expect_after; window_named,
# wait_window, wait_window_gone, popup_windows, click_at, click_in, keys_to, type_into,
# answer_box, menu, pick_from_list, save_in_chooser; the grid's cell_centre and
# click_cell; the group page's name_group and confirm_group. A run may define show_requests
# to print the part of the request log that tells its failure.

program=${1:?the orv4 program}
run_name=$(basename "$0" .sh)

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
setup_files="$HOME/Documents/Korvan/ORV4/Setup Files"
fixtures="$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/setup" && pwd)"
# The scenario --sim runs without one of its own: the laid-out fixture holds its devices.
default_scenario="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../sim/data/scenarios" && pwd)/all-models.json"
# A failed run's screenshot goes beside the program, into the build folder.
screenshots="$(cd "$(dirname "$program")" && pwd)/window-runs"

show_requests() { echo "--- request log (last 40 lines)"; tail -n 40 "$requests" 2>/dev/null || true; }

# The program's visible windows: id, name, position and size.
show_windows() {
    local w geometry WINDOW X Y WIDTH HEIGHT SCREEN
    echo "--- visible windows of the program"
    [ -n "${app:-}" ] || return 0
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
        eval "$geometry"
        echo "$w \"$(xdotool getwindowname "$w" 2>/dev/null)\" at $X,$Y size ${WIDTH}x$HEIGHT"
    done
}

# The whole display as a PNG (xwd, then netpbm), when the tools are there.
save_screenshot() {
    [ -n "${DISPLAY:-}" ] && command -v xwd > /dev/null && command -v xwdtopnm > /dev/null || return 0
    mkdir -p "$screenshots"
    local file="$screenshots/$run_name.png"
    if xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng > "$file" 2>/dev/null; then
        echo "--- screenshot of the display: $file"
    fi
}

fail() {
    echo "FAILED: $*"
    show_requests
    show_windows
    save_screenshot
    echo "--- program log"; cat "$applog" 2>/dev/null || true
    echo "--- program output"; cat "$work"/app*.out 2>/dev/null || true
    exit 1
}

# A reader that has seen enough ends early (grep's quiet match, awk's exit, head), and the writer
# before it in the pipe then dies of SIGPIPE. With pipefail that status would stand for the whole
# pipe: a line found would count as a failure, at random, as the writer happened to be done or not.
# The runs judge a pipe by what its last command found.
set +o pipefail

# A step that fails outside a check (xdotool given a window that has gone, say) ends the run as a
# failed check does, naming the step, instead of leaving the run without a word.
on_step_error() {
    local status=$? line=$1 step=$2
    trap - ERR
    fail "the step \"$step\" at line $line of $run_name ended with status $status"
}
set -E
trap 'on_step_error "$LINENO" "$BASH_COMMAND"' ERR

# Polls up to $2 tenths of a second for the command in $1 to succeed.
poll() {
    for _ in $(seq 1 "$2"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

# --- the program's log ---------------------------------------------------------------------------
# A step takes a mark before its input and waits for the line its input must bring after the mark,
# so that an earlier line of the same words never counts.
log_mark() { [ -f "$applog" ] && wc -l < "$applog" || echo 0; }
log_since() { tail -n +"$(($1 + 1))" "$applog" 2>/dev/null | tr -d '\r'; }
log_has() { log_since 0 | grep -F -- "$1" > /dev/null; }
wait_log() { # mark, the line's words, seconds, what failed otherwise; WHOLE_LINE=1: the whole line
    local _ whole=()
    [ -n "${WHOLE_LINE:-}" ] && whole=(-x)
    for _ in $(seq 1 "$(($3 * 10))"); do
        log_since "$1" | grep "${whole[@]}" -F -- "$2" > /dev/null && return 0
        sleep 0.1
    done
    fail "${4:-no \"$2\" in the program log within $3 s}"
}

# --- the request log -----------------------------------------------------------------------------
mark() { [ -f "$requests" ] && wc -l < "$requests" || echo 0; }
since() { tail -n +"$(($1 + 1))" "$requests"; }
expect_after() { # mark, pattern, what
    poll "since $1 | grep -E '$2' > /dev/null" 100 || fail "$3: no frame matching '$2'"
}

# --- the display and the program -----------------------------------------------------------------
# The own display: Xvfb picks a free number and writes it to fd 3. It repeats no key: a key that is
# still down while its window goes (see keys_to) must not press the next window's buttons.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -r 3> "$work/display" 2> "$work/xvfb.out" &
    xvfb=$!
    poll '[ -s "$work/display" ]' 100 || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# Starts the program ($1: its output file, then more arguments of its own) and waits for its main
# window (the title starts with "ORV4  " and the version) with its first page shown and the splash
# gone. Sets app and window.
start_program() {
    local before
    before=$(log_mark)
    "$program" --sim --sim-log "$requests" "${@:2}" > "$1" 2>&1 &
    app=$!
    wait_log "$before" "Showing the page " 60 "no page shown within 60 s"
    # (A search fails while a window it lists goes, as the splash does.)
    poll 'window=$(xdotool search --all --onlyvisible --pid "$app" --name "^ORV4  " 2>/dev/null | head -n 1) && [ -n "$window" ]' 100 ||
        fail "no main window"
    # The splash ("ORV4 - Starting") lies over the main window until it closes, a few seconds after
    # the main window shows: no input goes to the program before that.
    wait_log "$before" "Window closed: ORV4 - Starting" 60 "the splash stayed"
}

# The start-up has reached the devices: the master level is sent, and the adapter was opened once.
wait_for_start_up() {
    poll 'grep -q " FF 1F " "$requests" 2>/dev/null' 300 || fail "no master level sent at start-up"
    [ "$(log_since 0 | grep -c '^Trying to open USB connection\.$')" -eq 1 ] &&
        [ "$(log_since 0 | grep -c '^USB connection ready$')" -eq 1 ] || fail "the adapter was not opened once"
}

# Every device of the scenario $1 has been given its bus address: the devices are on the bus.
wait_for_devices() {
    local id
    for id in $(python3 -c 'import json, sys; print(" ".join("0x%06X" % int(str(d["uniqueId"]), 0) for d in json.load(open(sys.argv[1]))["devices"]))' "$1"); do
        wait_log 0 "KNet node $id addressed as " 60 "the device $id did not come on the bus"
    done
}

# The node ($1, as "0x30A001") has been given its bus address: sets node_address (decimal).
wait_for_node() {
    wait_log 0 "KNet node $1 addressed as " 30 "the node $1 was not addressed"
    node_address=$(log_since 0 | sed -n "s/^KNet node $1 addressed as \([0-9]*\)\$/\1/p" | tail -n 1)
}

# Every thread's stack of the program, when gdb is there: what a program that does not end waits
# for.
show_stacks() {
    command -v gdb > /dev/null && [ -n "${app:-}" ] || return 0
    echo "--- the program's threads"
    timeout 60 gdb -batch -p "$app" -ex "thread apply all bt" 2>/dev/null | grep -E "^(Thread|#)" || true
}

# SIGINT ends the program through its shutdown.
stop_program() {
    kill -INT "$app"
    # A sanitizer build on a loaded machine may take a while to save and stop.
    poll '! kill -0 "$app" 2>/dev/null' 600 || { show_stacks; fail "SIGINT did not end the program"; }
    wait "$app" || true
    app=
}

# The default scenario, copied with the calibration runs' pauses scaled by $1 (its "waitScale").
# Prints the copy's path.
scaled_scenario() {
    local copy="$work/scaled.json"
    python3 - "$default_scenario" "$copy" "$1" << 'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
scenario["waitScale"] = float(sys.argv[3])
json.dump(scenario, open(sys.argv[2], "w"))
PY
    echo "$copy"
}

# The phase (degrees) the scenario $1's listening room hides for the subwoofer whose serial is $2
# (its unique id in decimal): the device's own "phaseOffset", else the room's, else 0.
scenario_phase() {
    python3 - "$1" "$2" << 'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
room = scenario.get("listeningRoom", {}).get("phaseOffset", 0)
device = next(d for d in scenario["devices"] if int(str(d["uniqueId"]), 0) == int(sys.argv[2]))
print("%g" % device.get("phaseOffset", room))
PY
}

# The user's settings: tooltips off, and the last used setup ($1, when given). A tooltip is a window
# of its own that comes and goes with the mouse's rests, showing what lay under the mouse a moment
# ago; a run that is not about tooltips keeps them off, so that no such window lies over a click.
write_settings() {
    mkdir -p "$XDG_CONFIG_HOME/Korvan"
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n'
        [ -n "${1:-}" ] && printf '  <VALUE name="lastUsedSetup" val="%s"/>\n' "$1"
        [ -n "${TOOLTIPS:-}" ] || printf '  <VALUE name="EnableTooltips" val="0"/>\n'
        printf '</PROPERTIES>\n'
    } > "$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
}

# The home starts with a setup laid out, so that the program opens the main view (a fresh home
# opens the layout wizard): the default scenario's devices placed, copied into "Setup Files" as
# "$1.tyr" and named the last used setup in the settings. Sets setup to the file.
use_laid_out_setup() {
    setup="$setup_files/$1.tyr"
    mkdir -p "$setup_files"
    cp "$fixtures/all-models-placed.tyr" "$setup"
    write_settings "$setup"
}

# --- windows, clicks and keys --------------------------------------------------------------------
# A visible window of the program named exactly $1; prints its id.
window_named() {
    local pattern
    pattern=$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')
    xdotool search --all --onlyvisible --pid "$app" --name "^$pattern\$" 2>/dev/null | head -n 1
}
# Waits up to $2 seconds for the window named $1 and sets found to its id.
wait_window() {
    local title=$1
    poll 'found=$(window_named "$title") && [ -n "$found" ]' "$((${2:-30} * 10))" || fail "no window \"$title\""
}
is_visible() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -x "$1" > /dev/null; }
wait_window_gone() { # id, seconds, what
    poll "! is_visible '$1'" "$((${2:-30} * 10))" || fail "$3"
}
# The program's visible windows other than the main window that are wider than 10 pixels (JUCE
# keeps a 1 x 1 window) and named $1 when given; one id a line.
popup_windows() {
    local w name geometry WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        name=$(xdotool getwindowname "$w" 2>/dev/null) || continue
        [ $# -gt 0 ] && [ "$name" != "$1" ] && continue
        geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
        eval "$geometry"
        [ "$WIDTH" -gt 10 ] && echo "$w"
    done
}

# Xvfb has no window manager: a window that the program brings forward does not always get the
# keyboard (the X server ignores a focus request stamped earlier than the last change, as after a
# box has closed), and then the program neither gives a clicked field the keyboard nor keeps a
# menu open. Before a click the run gives the window the keyboard, as a window manager would, and
# waits until it has it.
focus_window() {
    timeout 10 xdotool windowfocus --sync "$1" 2> /dev/null || fail "window $1 did not get the keyboard"
}

# The main window has a 1-pixel border and a 26-pixel title bar (JUCE's own, no native title bar),
# the content a 24-pixel menu bar above the page.
page_x=1 page_y=$((1 + 26 + 24))
click_at() { # x y in the page
    click_in "$window" $((page_x + $1)) $((page_y + $2))
}
click_in() { # window id, x y in it, the button (1 when not given)
    focus_window "$1"
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}
# Keys to a window by its id. A key that closes its window (Return in a box or a menu) leaves its
# release without a window: xdotool, which presses through the X server's test extension when the
# window has the focus, then sends the release to the window that has gone and stops, and the key
# stays down in the server. The keys are released once more through the test extension, which
# the server ignores for a key that is up (and the display repeats no key meanwhile). What the
# keys did is read from the program's log or the windows afterwards.
keys_to() { # window id, keys
    local target=$1
    shift
    xdotool key --window "$target" "$@" || echo "keys $* to window $target: xdotool failed" >&2
    xdotool keyup "$@" 2> /dev/null || true
}
type_into() { # window id, text: typed into the field that has the keyboard in that window
    xdotool type --window "$1" --delay 30 "$2"
}

# The box titled $1 shown after the log mark $2 (within $5 seconds, 60 unless given), answered
# with the key $3, and closed with the button $4: the key goes to the box's window, once.
# A box without a title is the program's one window without a name (besides JUCE's 1 x 1 window).
answer_box() {
    WHOLE_LINE=1 wait_log "$2" "Box shown: $1" "${5:-60}" "no box \"$1\""
    if [ -n "$1" ]; then
        wait_window "$1" 10
    else
        poll 'found=$(popup_windows "" | head -n 1) && [ -n "$found" ]' 100 || fail "no window for the box without a title"
    fi
    keys_to "$found" "$3"
    WHOLE_LINE=1 wait_log "$2" "Box closed: $1 ($4)" 30 "the box \"$1\" was not closed with $4"
}

# A menu's window (named "menu") other than the ids given; sets found.
new_menu() {
    local w
    for w in $(popup_windows menu); do
        case " $* " in *" $w "*) continue ;; esac
        found=$w
        return 0
    done
    return 1
}
# The main window's File menu opened with a click on its title, then $1 steps Right to the next
# menus of the bar (each a window of its own, waited for), then the keys ($2 ...) to the last
# menu's window. The mouse stays on the bar, off the menu, so that only the keys choose.
menu() {
    local steps=$1 previous
    shift
    click_in "$window" 20 38
    poll new_menu 100 || fail "the File menu did not open"
    for _ in $(seq 1 "$steps"); do
        previous=$found
        keys_to "$previous" Right
        poll "new_menu '$previous'" 100 || fail "the menu right of $previous did not open"
    done
    keys_to "$found" "$@"
}
# The list of a combo box opened by a click at x y in window $1 (the page's main window unless
# given another id), then the keys ($4 ...) to the list's window; waits for the list to close.
pick_from_list() {
    local target=$1 x=$2 y=$3 list
    shift 3
    [ "$target" = "$window" ] && x=$((page_x + x)) y=$((page_y + y))
    click_in "$target" "$x" "$y"
    poll new_menu 100 || fail "no list at $x,$y"
    list=$found
    keys_to "$list" "$@"
    wait_window_gone "$list" 10 "the list stayed open"
}

# The save dialog named $3 ("ORV4 - Save As..." unless given), shown after the log mark $1: the
# name ($2) typed into its name box, which lies 62 pixels above its bottom edge, and Return; $4
# is the file that must then hold the setup.
save_in_chooser() {
    local before=$1 name=$2 title=${3:-ORV4 - Save As...} file=$4 chooser WINDOW X Y WIDTH HEIGHT SCREEN
    wait_log "$before" "Box shown: $title" 60 "no save dialog"
    wait_window "$title" 10
    chooser=$found
    eval "$(xdotool getwindowgeometry --shell "$chooser")"
    click_in "$chooser" 120 $((HEIGHT - 62))
    keys_to "$chooser" ctrl+a BackSpace
    type_into "$chooser" "$name"
    keys_to "$chooser" Return
    wait_log "$before" "Box closed: $title (" 30 "the save dialog stayed"
    # The file is written after the dialog has closed.
    wait_log "$before" "WriteSetup END" 30 "no setup written after the save dialog"
    [ -s "$file" ] || fail "the save dialog wrote no $file"
}

# --- the grid of a page --------------------------------------------------------------------------
# The centre of the grid cell at ring $1, index $2 (as the setup file's XPos and YPos) on a page
# whose grid is the largest square between side columns of 150, below a top strip of 40: the cell
# height is (side / 14) cleared to 4 pixels, ring r starts r cells above the centre, and each step
# along the ring's sides (r cells each) moves one column (cell width less half of it times cos 60)
# and half a cell. Prints "x y" in the page.
cell_centre() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    python3 - $((WIDTH - 2)) $((HEIGHT - 1 - 26 - 24 - 40 - 1)) "$1" "$2" << 'PY'
import math, sys
w, h, ring, index = (int(a) for a in sys.argv[1:5])
aw, ah = w - 300, h - 40
side = max(0, min(aw, ah))
gx, gy = 150 + (aw - side) // 2, 40 + (ah - side) // 2
c = side // 14; c -= c % 4
cw = int(c / math.cos(0.5235988)); cw -= cw % 4
s = int(cw - (cw // 2) * math.cos(1.0471976))
x, y = side // 2, (side // 8) * 4 - ring * c
steps = [(s, c // 2), (0, c), (-s, c // 2), (-s, -c // 2), (0, -c), (s, -c // 2)]
for j in range(1, index + 1):
    dx, dy = steps[(j - 1) // ring]
    x += dx; y += dy
print(gx + x, gy + y)
PY
}
click_cell() { # ring index
    local x y
    read -r x y < <(cell_centre "$1" "$2")
    click_at "$x" "$y"
}

# --- the group page ------------------------------------------------------------------------------
# The name ($1) typed into the page's name editor (the left column: the editor at y 56) and
# Return.
name_group() {
    click_at 75 68
    keys_to "$window" ctrl+a BackSpace
    type_into "$window" "$1"
    keys_to "$window" Return
}

# Confirm Group at the bottom right of the group page (the logo strip of 40 lies under the page).
confirm_group() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    click_at $((WIDTH - 2 - 75)) $((HEIGHT - 1 - 26 - 24 - 40 - 1 - 24))
}
