#!/usr/bin/env bash
# Orvandel in one command: installs what the app and the lab need, builds the app, the
# command-line tool and the camera simulator (an optimised build, without the tests), starts
# a lab of 20 simulated cameras in network namespaces of its own and runs the app on the
# lab's PC side.
#
#   scripts/demo.sh          the app
#   scripts/demo.sh --cli    a shell on the lab's PC side instead, with orvandel-cli on its
#                            PATH
#
# The two share one lab ("demo"): the second one started uses the lab the first one made, and
# the lab is removed when the last of them ends. A lab started by hand (scripts/lab.sh up demo)
# is used and left running. The app and the shell run as the desktop user who started this
# through sudo, in that user's session.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=app
case "${1:-}" in
  "") ;;
  --cli) mode=cli ;;
  *) echo "usage: $0 [--cli]" >&2; exit 2 ;;
esac
# A test runs the demo on a build of its own, in a lab of its own.
lab=${ORVANDEL_DEMO_LAB:-demo}
build=${ORVANDEL_DEMO_BUILD:-}

if [ -z "$build" ]; then
  build=build
  scripts/install-deps.sh demo
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANDEL_TESTS=OFF -DORVANDEL_QUICK_BUILD=ON > /dev/null
  cmake --build "$build" -j "$(nproc)" --target orvandel orvandel-cli orvandel-camsim
fi
export ORVANDEL_CAMSIM=$PWD/$build/tools/camsim/orvandel-camsim
[[ $build = /* ]] && export ORVANDEL_CAMSIM=$build/tools/camsim/orvandel-camsim

# Started from a root login, nobody's desktop session is there to run in.
if [ "$(id -u)" -eq 0 ] && { [ -z "${SUDO_USER:-}" ] || [ "$SUDO_USER" = root ]; }; then
  what="the app"
  [ "$mode" = cli ] && what="the lab's shell"
  echo "Note: running as root with no desktop user behind sudo, so $what runs as root: its settings" \
       "and file dialogs are root's, and without root's own desktop secret store, passwords given" \
       "to single cameras last for this session only. Start it as your user (sudo asks when needed)." >&2
fi

scripts/lab.sh join "$lab" $$
trap 'scripts/lab.sh leave "$lab" $$' EXIT
if [ "$mode" = cli ]; then
  echo "A shell on the lab's PC side (192.168.0.100); try: orvandel-cli discover --full"
  echo "Leave it with exit (or Ctrl+D)."
  shell=(bash --norc -s)
  [ -t 0 ] && shell=(bash --norc -i)
  cli_dir=$(cd "$(dirname "$ORVANDEL_CAMSIM")/../cli" && pwd)
  scripts/lab.sh exec "$lab" env PATH="$cli_dir:/usr/local/bin:/usr/bin:/bin" PS1='lab$ ' "${shell[@]}"
else
  # The lab's namespaces have no host firewall: the app's start-up leaves the real one alone.
  app=$(cd "$(dirname "$ORVANDEL_CAMSIM")/../../src/app" && pwd)/orvandel
  scripts/lab.sh exec "$lab" env ORVANDEL_SKIP_FIREWALL=1 "$app"
fi
