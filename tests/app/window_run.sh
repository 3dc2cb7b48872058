# The shared opening of the window runs (tests/app/*_e2e.sh, each started as `<run> <orv4 program>`):
# the program on the simulated network on an Xvfb display of its own, in a home of its own, with
# the request log that --sim-log writes.
#
# Every step waits for state the run can see: a line of the program's log (a page shown and
# taking input, a box shown or closed with its button, a job ended), a frame in the request log,
# or a window seen by its id. Controls and menu items are found by their names in the lists the
# program logs of what it shows, never by where they used to be. Keys and typed text go to a window
# by its id, never to whatever has the focus; a click goes to a page or box the log has reported
# ready; no input is repeated. A failure prints the program log, the request log's tail, the
# visible windows and saves a screenshot of the display into the build folder.
#
# Gives: work, requests, applog, setup_files, fixtures, default_scenario, fail, poll,
# start_display, start_program, stop_program, wait_for_start_up, write_settings,
# use_laid_out_setup, scaled_scenario, scenario_phase, wait_for_devices; the program log's log_mark, log_since,
# log_has and wait_log; the request log's mark, since and expect_after; window_named,
# wait_window, wait_window_gone, popup_windows, program_windows, focus_window, point_at,
# click_on_screen, keys_to, type_into, answer_box, save_in_chooser; by name: find_control,
# click_control, point_at_control, type_in_field, find_item, choose_items, menu and pick_from_list.
# A run may define show_requests
# to print the part of the request log that tells its failure.

program=${1:?the orv4 program}
run_name=$(basename "$0" .sh)

for tool in xdotool Xvfb; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
# A run that passed fails all the same when the program's message loop did not turn for a second
# or more at any time (the program logs every hold of 250 ms or more).
# The longest hold of each run is noted in the build folder (window-runs/holds.txt).
check_message_thread_holds() {
    local held longest
    longest=$(grep -hoE 'Message thread held [0-9]+ ms' "$applog" 2>/dev/null | awk '$4 > m { m = $4 } END { print m + 0 }')
    # (A run as another user may not write beside the program: the note is left out then.)
    if mkdir -p "$screenshots" 2> /dev/null && [ -w "$screenshots" ]; then
        echo "$run_name: longest hold ${longest} ms" >> "$screenshots/holds.txt"
    fi
    held=$(grep -hoE 'Message thread held [0-9]+ ms' "$applog" 2>/dev/null | awk '$4 >= 1000') || true
    [ -z "$held" ] && return 0
    echo "FAILED: the window did not answer for a second or more:"
    echo "$held"
    echo "--- program log"; cat "$applog" 2>/dev/null || true
    return 1
}
cleanup() {
    local status=$?
    [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    [ "$status" -eq 0 ] && { check_message_thread_holds || status=1; }
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
    exit "$status"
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
    show_stacks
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
        check_program_alive "\"$2\" in the program log"
        sleep 0.1
    done
    fail "${4:-no \"$2\" in the program log within $3 s}"
}
# A program that has ended while the run waits for it ends the run at once, with its exit status
# (a status above 128 is the signal's number plus 128), instead of after the wait's time.
check_program_alive() { # what the run waited for
    local status=0
    [ -n "${app:-}" ] && ! kill -0 "$app" 2> /dev/null || return 0
    wait "$app" || status=$?
    app=
    fail "the program ended (exit status $status) while the run waited for $1"
}

# --- the request log -----------------------------------------------------------------------------
mark() { [ -f "$requests" ] && wc -l < "$requests" || echo 0; }
since() { tail -n +"$(($1 + 1))" "$requests"; }
expect_after() { # mark, pattern, what
    poll "since $1 | grep -E '$2' > /dev/null || { check_program_alive 'a frame in the request log'; false; }" 100 ||
        fail "$3: no frame matching '$2'"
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

# Every device of the scenario $1 has been given its bus address (since the log's mark $2, the
# start by default): the devices are on the bus.
wait_for_devices() {
    local id
    for id in $(python3 -c 'import json, sys; print(" ".join("0x%06X" % int(str(d["uniqueId"]), 0) for d in json.load(open(sys.argv[1]))["devices"]))' "$1"); do
        wait_log "${2:-0}" "KNet node $id addressed as " 60 "the device $id did not come on the bus"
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

# Opens the acoustic editor of the device whose serial text is $1 from its cell's menu (a right
# click, then "Acoustic Editor") and checks it is that device's and found its response; gives
# editor_title.
open_acoustic_editor() {
    local before
    before=$(log_mark)
    click_control "$1" page 3
    choose_items "$before" "Acoustic Editor"
    wait_log "$before" "Window shown: Acoustic editor - " 30 "no Acoustic Editor window"
    editor_title=$(log_since "$before" | sed -n 's/^Window shown: \(Acoustic editor - .*\)$/\1/p' | head -n 1)
    case "$editor_title" in */$1) ;; *) fail "the editor is not the one of $1: $editor_title" ;; esac
    # The window opens at once; its controls follow when the controller thread handed its copy back.
    wait_log "$before" "The acoustic editor of $1 shows the device's values." 30 "the editor got no copy of $1"
    log_since "$before" | grep -F "Response data not found" && fail "the editor found no response for $1"
    return 0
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
# Every window of the program, shown or hidden (JUCE marks each with the process id); one id a line.
program_windows() { xdotool search --pid "$app" 2>/dev/null || true; }
# The program's visible windows other than the main window that are wider than 10 pixels and
# named $1 when given; one id a line.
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

# Moves the mouse to x y on the screen and sets pointed to the program's window that lies there.
point_at() {
    local X Y SCREEN WINDOW
    xdotool mousemove "$1" "$2"
    eval "$(xdotool getmouselocation --shell)"
    is_visible "$WINDOW" || fail "no window of the program at $1,$2 (the window there: $WINDOW)"
    pointed=$WINDOW
}
# A click (button $3, 1 when not given) at x y on the screen, in the program's window that lies
# there, which is given the keyboard first.
click_on_screen() {
    point_at "$1" "$2"
    focus_window "$pointed"
    xdotool mousemove "$1" "$2" click "${3:-1}"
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
# A box without a title is the program's one window without a name.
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

# --- controls and menu items by name -----------------------------------------------------------
# The program logs the named controls of what it shows, one a line under a heading, with the place
# and size on the screen of the part that shows:
#     Controls of the page EditGroup (3):
#       menu "File" at 3,28 size 39x24
#       field "Group Name" at 10,110 size 132x24
#       button "Confirm Group" at 751,595 size 150x32, disabled
# A page, a box or a window logs them before the line that says it is shown ("Showing the page
# EditGroup", "Box shown: <title>", "Window shown: <title>"), and again where what it holds
# changes; an open menu logs its items ("Menu shown (2 items):", then "  item "Edit" at ...") once
# it takes clicks. The runs find controls and items by these names; a name that is not there ends
# the run at once, naming it and what was there instead.

# The newest list of controls of a place still open: a page not replaced by a newer page's list,
# a box or a window not closed since; of the kind $1 (page, box, window) when given. Prints the
# heading, then its lines.
newest_controls() {
    log_since 0 | awk -v want="$1" '
        /^Controls of the (page|box|window) .* \([0-9]+\):$/ {
            n++; heading[n] = $0; lines[n] = ""; open[n] = 1
            split($0, words, " "); kind[n] = words[4]
            place = substr($0, length("Controls of the " kind[n] " ") + 1)
            sub(/ \([0-9]+\):$/, "", place); title[n] = place
            if (kind[n] == "page") for (i = 1; i < n; i++) if (kind[i] == "page") open[i] = 0
            current = n; next
        }
        current && /^  / { lines[current] = lines[current] $0 "\n"; next }
        { current = 0 }
        /^Box closed: / || /^Window closed: / {
            for (i = 1; i <= n; i++)
                if (open[i] && ((kind[i] == "box" && index($0, "Box closed: " title[i] " (") == 1) ||
                                (kind[i] == "window" && $0 == "Window closed: " title[i])))
                    open[i] = 0
        }
        END {
            for (i = n; i >= 1; i--)
                if (open[i] && (want == "" || kind[i] == want)) { printf "%s\n%s", heading[i], lines[i]; exit }
        }'
}

# Looks the name $2 up in a list (its heading and lines in $1, as newest_controls prints them) and
# sets control_x control_y (the centre of the part that shows), control_width, control_height and
# control_kind; fails at once when the name is not there or the control takes no click. Returns 2
# while the list is still being written.
control_in() {
    local list=$1 name=$2 heading line total lines=() pattern
    heading=$(head -n 1 <<< "$list")
    mapfile -t lines < <(tail -n +2 <<< "$list" | grep -v '^$')
    total=$(sed -n 's/.*(\([0-9]*\)\( items\)\{0,1\}):$/\1/p' <<< "$heading")
    [ "${#lines[@]}" -ge "${total:-0}" ] || return 2
    pattern='^  ([a-z ]+) "(.*)" at (-?[0-9]+),(-?[0-9]+) size ([0-9]+)x([0-9]+)(, (.*))?$'
    for line in "${lines[@]}"; do
        [[ $line =~ $pattern ]] || continue
        [ "${BASH_REMATCH[2]}" = "$name" ] || continue
        [ -z "${BASH_REMATCH[8]}" ] || fail "\"$name\" ($heading) takes no click: ${BASH_REMATCH[8]}"
        control_kind=${BASH_REMATCH[1]}
        control_width=${BASH_REMATCH[5]} control_height=${BASH_REMATCH[6]}
        control_x=$((BASH_REMATCH[3] + BASH_REMATCH[5] / 2)) control_y=$((BASH_REMATCH[4] + BASH_REMATCH[6] / 2))
        return 0
    done
    fail "no control \"$name\" in $(sed 's/^Controls of //; s/^Menu shown.*/the menu/; s/ ([0-9]*):$//' <<< "$heading"); it has: $(
        printf '%s\n' "${lines[@]}" | sed -n 's/^  [a-z ]* "\(.*\)" at .*/"\1"/p' | paste -sd, | sed 's/,/, /g')"
}

# Looks the name $1 up (control_in) in the list that the command $3 ... prints, read again while it
# is still being written; $2 says what failed when it is not written whole within 5 s.
look_up_whole() {
    local name=$1 failure=$2 list status
    shift 2
    for _ in $(seq 1 50); do
        list=$("$@")
        [ -n "$list" ] || fail "no list of controls logged to look \"$name\" up in"
        status=0
        control_in "$list" "$name" || status=$?
        [ "$status" -eq 2 ] || return 0
        sleep 0.1
    done
    fail "$failure"
}

# The control named $1 in the newest list of a place still open (of the kind $2: page, box or
# window, when given): sets control_x control_y to its centre on the screen.
find_control() {
    look_up_whole "$1" "the list of controls that should name \"$1\" was not written whole" newest_controls "${2:-}"
}
# Waits ($3 seconds, 30 when not given) until the control named $1 takes clicks in the newest list
# of the kind $2: a settings dialog is disabled until the copy of its device that the controller's
# owner makes for it has arrived, and then logs its controls again.
wait_for_control() {
    local name=$1 kind=${2:-} seconds=${3:-30} _
    for _ in $(seq 1 "$((seconds * 10))"); do
        newest_controls "$kind" | grep -F -- "\"$name\" at " | grep -qv ', ' && return 0
        check_program_alive "\"$name\" taking clicks"
        sleep 0.1
    done
    fail "\"$name\" took no clicks within $seconds s"
}
# A click (button $3, 1 when not given) on the control named $1 (in the newest list of the kind $2).
click_control() {
    find_control "$1" "${2:-}"
    click_on_screen "$control_x" "$control_y" "${3:-1}"
}
# The mouse to the control named $1 (in the newest list of the kind $2), without a click.
point_at_control() {
    find_control "$1" "${2:-}"
    point_at "$control_x" "$control_y"
}
# Ctrl+A, BackSpace, the text $2 and Return typed into the field named $1 (in the newest list of the
# kind $3), which a click gives the keyboard.
type_in_field() {
    click_control "$1" "${3:-}"
    keys_to "$pointed" ctrl+a BackSpace
    type_into "$pointed" "$2"
    keys_to "$pointed" Return
}

# The item named $2 of the first menu logged after the mark $1 (within 30 s): sets control_x
# control_y to its centre.
find_item() {
    WHOLE_LINE= wait_log "$1" "Menu shown (" 30 "no menu shown to choose \"$2\" from"
    look_up_whole "$2" "the menu that should hold \"$2\" was not logged whole" menu_logged_after "$1"
}
# The first menu logged after the mark $1: its heading and item lines.
menu_logged_after() {
    local menu_line
    menu_line=$(log_since "$1" | grep -n -m 1 '^Menu shown (' | cut -d: -f1)
    log_since "$(($1 + menu_line - 1))" | awk 'NR == 1 || /^  / { print; next } { exit }'
}
# The items $2 ... chosen in order with a click, the first from the menu logged after the mark $1,
# each next one from the menu that its item before opened (a submenu opens while the mouse rests
# on its item). The menu goes once its last item is chosen.
choose_items() {
    local before=$1 item
    shift
    for item in "$@"; do
        find_item "$before" "$item"
        before=$(log_mark)
        point_at "$control_x" "$control_y"
        xdotool click 1
    done
}
# The main window's menu named $1 opened with a click on its title in the menu bar, then the items
# $2 ... chosen (see choose_items).
menu() {
    local before
    before=$(log_mark)
    click_control "$1" page
    choose_items "$before" "${@:2}"
}
# The list (a combo box) named $1 opened with a click, its item $2 chosen; waits for the list to close.
pick_from_list() {
    local before list
    before=$(log_mark)
    click_control "$1"
    find_item "$before" "$2"
    point_at "$control_x" "$control_y"
    list=$pointed
    xdotool click 1
    wait_window_gone "$list" 10 "the list \"$1\" stayed open"
}

# The save dialog named $3 ("ORV4 - Save As..." unless given), shown after the log mark $1: the
# name ($2) typed into its file name field and Return; $4 is the file that must then hold the setup.
save_in_chooser() {
    local before=$1 name=$2 title=${3:-ORV4 - Save As...} file=$4
    wait_log "$before" "Box shown: $title" 60 "no save dialog"
    type_in_field "file" "$name" box
    wait_log "$before" "Box closed: $title (" 30 "the save dialog stayed"
    # The file is written after the dialog has closed.
    wait_log "$before" "WriteSetup END" 30 "no setup written after the save dialog"
    [ -s "$file" ] || fail "the save dialog wrote no $file"
}
