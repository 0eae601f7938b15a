#!/usr/bin/env bash
# Orvandel in one command: installs what it needs, builds, starts a lab of 20 simulated
# cameras in network namespaces of its own, and runs the app (or, until the app is built,
# a discovery from the command line) on the lab's PC side. The lab is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

trap 'scripts/lab.sh down demo' EXIT
scripts/lab.sh up demo
if [ -x build/src/app/orvandel ]; then
  # The lab's namespaces have no host firewall: the app's start-up leaves the real one alone.
  scripts/lab.sh exec demo env ORVANDEL_SKIP_FIREWALL=1 build/src/app/orvandel
else
  scripts/lab.sh exec demo build/tools/cli/orvandel-cli discover
fi
