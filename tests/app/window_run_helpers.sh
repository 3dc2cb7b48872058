#!/usr/bin/env bash
# The window runs' own helpers, without a program: logs as large as a long run writes them, where a
# line near their start must still be found (also by a reader that stops there while the writer
# before it still has lines), and a step that fails outside a check must name itself.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

# A line at the start of a large program log and of a large request log: the reader stops at it
# while the writer before it in the pipe still has lines to give.
mkdir -p "$(dirname "$applog")"
{ printf 'Showing the page Main\r\n'; seq 1 200000 | sed 's/$/ a later line\r/'; } > "$applog"
first=$(log_since 0 | head -n 1)
[ "$first" = "Showing the page Main" ] || fail "head read \"$first\" as the first line of a large log"
page=$(log_since 0 | awk '/^Showing the page / { print $4; exit }')
[ "$page" = "Main" ] || fail "awk read \"$page\" as the page of a large log"
log_has "Showing the page Main" || fail "log_has missed the first line of a large log"
wait_log 0 "Showing the page Main" 1 "wait_log missed the first line of a large log"
{ echo "1: 01 1F 00 # master level"; seq 1 200000 | sed 's/^/2: 02 05 /'; } > "$requests"
expect_after 0 ' 1F 00 ' "expect_after missed the first frame of a large request log"

# A step that fails outside any check ends the run with its command and line.
said=$(bash -c 'set -euo pipefail; source "$1" /bin/true; cp /nonexistent-source "$work/x"; echo "went on"' \
    run "$(dirname "$0")/window_run.sh" 2>&1) && fail "a failed step did not end the run"
grep -F 'FAILED: the step "cp /nonexistent-source' <<< "$said" > /dev/null || fail "the failed step was not named: $said"
grep -F "went on" <<< "$said" > /dev/null && fail "the run went on after a failed step"

echo "window run helpers (large logs, a failed step named): ok"
