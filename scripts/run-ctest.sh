#!/usr/bin/env bash
# Runs ctest in the current (private) network namespace. Called by test.sh through unshare.
set -euo pipefail
dir=$1
config=$2
ip link set lo up
# Lab tests name their camera namespaces after this prefix. Named namespaces live under
# /run/netns, outside this private namespace: whatever a crashed test left is removed here.
export ORVANDEL_LAB_PREFIX="orvt$$"
remove_lab_leftovers() {
  local ns
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}'); do
    case "$ns" in "$ORVANDEL_LAB_PREFIX"-*) ip netns del "$ns" 2>/dev/null || true ;; esac
  done
  # The labs' lock files (scripts/lab.sh keeps them while labs may be shared), and their
  # folder when no other lab is left.
  rm -f /run/orvandel-lab/"$ORVANDEL_LAB_PREFIX"-*.lock
  rmdir /run/orvandel-lab 2>/dev/null || true
}
# What the programs remember between runs goes to a scratch folder, never the user's own.
state_root=$(mktemp -d "${TMPDIR:-/tmp}/orvandel-ctest-state.XXXXXX")
export XDG_STATE_HOME="$state_root"
trap 'remove_lab_leftovers; rm -rf "$state_root"' EXIT
export QT_QPA_PLATFORM=offscreen
export ORVANDEL_TEST_CONFIG="$config"
case "$config" in
  asan)
    # intercept_strndup=0: with strict string checks, the strndup check reads up to a NUL
    # that strndup itself never needs, and trips over libxkbcommon-x11 copying the keymap
    # names out of an X reply (the window-manager test, under a real X server).
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_strndup=0
    export LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
  tsan)
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ;;
esac
# Lab tests build namespaces of their own; two at a time keeps the 2-core machine responsive.
ctest --test-dir "$dir" --output-on-failure --timeout 600 -j 2
