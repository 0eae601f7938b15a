#!/usr/bin/env bash
# Orvandel in one command: installs what the app and the lab need, builds the app, the
# command-line tool and the camera simulator (an optimised build, without the tests), starts
# a lab of 20 simulated cameras in network namespaces of its own and runs the app on the
# lab's PC side. The lab is removed when the app ends.
#
#   scripts/demo.sh          the app
#   scripts/demo.sh --cli    a shell on the lab's PC side instead, with orvandel-cli on its
#                            PATH; the lab is removed when the shell ends
set -euo pipefail
cd "$(dirname "$0")/.."

mode=app
case "${1:-}" in
  "") ;;
  --cli) mode=cli ;;
  *) echo "usage: $0 [--cli]" >&2; exit 2 ;;
esac

scripts/install-deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANDEL_TESTS=OFF > /dev/null
cmake --build build -j "$(nproc)" --target orvandel orvandel-cli orvandel-camsim

trap 'scripts/lab.sh down demo' EXIT
scripts/lab.sh up demo
if [ "$mode" = cli ]; then
  echo "A shell on the lab's PC side (192.168.0.100); try: orvandel-cli discover --full"
  echo "Leave it with exit (or Ctrl+D); the lab is removed then."
  shell=(bash --norc -s)
  [ -t 0 ] && shell=(bash --norc -i)
  scripts/lab.sh exec demo env PATH="$(pwd)/build/tools/cli:$PATH" PS1='lab$ ' "${shell[@]}"
else
  # The lab's namespaces have no host firewall: the app's start-up leaves the real one alone.
  scripts/lab.sh exec demo env ORVANDEL_SKIP_FIREWALL=1 build/src/app/orvandel
fi
