#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the arguments given.
#   scripts/run.sh --sim                  the simulated network (sim/data/scenarios/demo.json)
#   scripts/run.sh --sim my-scenario.json a simulated network of your own
#   scripts/run.sh                        the real adapter on USB
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/orv4 "$@"
