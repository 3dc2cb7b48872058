# Sourced by the end-to-end window runs: the program on the simulated network on an Xvfb display of
# its own, in a home of its own, with the request log that --sim-log writes. Gives work, requests,
# applog, poll, fail, start_display, start_program (sets app and window) and stop_program.
# A run may define show_requests to print the part of the request log that tells its failure.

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

show_requests() { echo "--- request log (last 40 lines)"; tail -n 40 "$requests" 2>/dev/null || true; }

fail() {
    echo "FAILED: $*"
    show_requests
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
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.out" &
    xvfb=$!
    poll '[ -s "$work/display" ]' 100 || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# The main window (the title starts with "ORV4  " and the version).
find_window() { window=$(xdotool search --onlyvisible --name '^ORV4  ' 2>/dev/null | head -n 1); [ -n "$window" ]; }

# Starts the program ($1: its output file) and waits for its main window, once the splash has gone.
start_program() {
    "$program" --sim --sim-log "$requests" > "$1" 2>&1 &
    app=$!
    poll find_window 300 || fail "no main window within 30 s"
    poll '! xdotool search --onlyvisible --name "Welcome to my app" > /dev/null 2>&1' 100 || fail "the splash stayed"
}

# SIGINT ends the program through its shutdown.
stop_program() {
    kill -INT "$app"
    # A sanitizer build on a loaded machine may take a while to save and stop.
    poll '! kill -0 "$app" 2>/dev/null' 600 || fail "SIGINT did not end the program"
    wait "$app" || true
    app=
}
