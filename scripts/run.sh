#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the arguments given.
#   scripts/run.sh --sim                  the device core at work on the simulated network
#                                         (sim/data/scenarios/all-models.json)
#   scripts/run.sh --sim my-scenario.json a simulated network of your own
#   scripts/run.sh                        the node table of the real adapter on USB
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/orv4 "$@"
