#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the arguments given.
#   scripts/run.sh --sim                  the program's window on the simulated network and knob
#                                         (sim/data/scenarios/all-models.json)
#   scripts/run.sh --sim my-scenario.json a simulated network of your own
#   scripts/run.sh                        the program on the real adapter and knob (USB)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/orv4 "$@"
