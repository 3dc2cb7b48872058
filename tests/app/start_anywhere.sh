#!/usr/bin/env bash
# `orv4 --sim` wherever its program lies (an installed copy, a moved build folder, a path with
# blanks): it finds the simulator's data and the optimiser stand-ins from its own file, so its
# simulated network comes up and the main page shows with the laid-out setup, the stand-ins are
# deployed into the calibration folder, and SIGINT ends it. scripts/check-install.sh runs it on the
# installed program with the build folder renamed away.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

start_display
use_laid_out_setup "Anywhere"
start_program "$work/app.out"
wait_log 0 "Showing the page MonitorController" 60 "the main page did not show"
wait_for_start_up

for tool in roomopt.exe lowopt.exe; do
    [ -x "$HOME/Documents/Korvan/ORV4/DSP/$tool" ] || fail "the stand-in $tool was not deployed"
done

stop_program
echo "orv4 --sim from $program: the main page on the simulated network: ok"
