#!/usr/bin/env bash
# scripts/demo.sh as users run it, on the test build and in a lab of the test's own:
#  - the app's demo and a CLI demo side by side share one lab; the last one to end removes it;
#  - a lab started by hand is used and left running;
#  - from a root login the demo says what running as root means;
#  - through sudo the app runs as the desktop user, in that user's session, and a camera's
#    password given in the demo lands in that user's secret store (a made-up user, known only
#    inside a private mount namespace, with its own session bus and gnome-keyring).
#
#   demo-script.sh BUILD_DIR KEYRING_PROBE
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
[ "$(id -u)" -eq 0 ] || { echo "needs root for network namespaces"; exit 77; }

fail() { echo "FAIL: $*"; exit 1; }
lab="${ORVANDEL_LAB_PREFIX:-orvt$$}-demo"
export ORVANDEL_DEMO_LAB=$lab QT_QPA_PLATFORM=offscreen
lab_exists() { ip netns list | awk '{print $1}' | grep -qx "$lab-pc"; }
# wait_for SECONDS COMMAND...: polls every 0.1 s.
wait_for() {
  local limit=$(($1 * 10))
  shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The part run as a made-up desktop user, inside a private mount namespace.
as_desktop_user() {
  local build=$1 probe=$2 tmp=$3
  local uid=4711 bus="unix:path=$tmp/run/bus"
  cp /etc/passwd "$tmp/passwd"
  cp /etc/group "$tmp/group"
  echo "orvdemo:x:$uid:$uid:Orvandel demo user:$tmp/home:/bin/bash" >> "$tmp/passwd"
  echo "orvdemo:x:$uid:" >> "$tmp/group"
  mount --bind "$tmp/passwd" /etc/passwd
  mount --bind "$tmp/group" /etc/group
  mkdir -m 700 "$tmp/home" "$tmp/run"
  chown "$uid:$uid" "$tmp/home" "$tmp/run"
  user() {
    setpriv --reuid=$uid --regid=$uid --init-groups \
      env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" DBUS_SESSION_BUS_ADDRESS="$bus" "$@"
  }
  # The user's session: a bus and an unlocked keyring on it.
  user dbus-daemon --session --address="$bus" --nofork --nopidfile &
  wait_for 10 test -S "$tmp/run/bus" || fail "the user's session bus did not start"
  printf 'demo-keyring' | user gnome-keyring-daemon --unlock --components=secrets --daemonize > /dev/null ||
    fail "gnome-keyring did not start"

  # The test build's programs, where the user may run them.
  mkdir -p "$tmp/build/src/app" "$tmp/build/tools/cli" "$tmp/build/tools/camsim"
  cp "$build/src/app/orvandel" "$tmp/build/src/app/"
  cp "$build/tools/cli/orvandel-cli" "$tmp/build/tools/cli/"
  cp "$build/tools/camsim/orvandel-camsim" "$tmp/build/tools/camsim/"
  cp "$probe" "$tmp/build/"
  chmod -R a+rX "$tmp/build"
  local app=$tmp/build/src/app/orvandel

  SUDO_USER=orvdemo XDG_RUNTIME_DIR="$tmp/run" DBUS_SESSION_BUS_ADDRESS="$bus" ORVANDEL_DEMO_BUILD="$tmp/build" \
    "$repo/scripts/demo.sh" > "$tmp/user-demo.out" 2>&1 &
  local demo=$!
  wait_for 60 pgrep -fx "$app" > /dev/null || { cat "$tmp/user-demo.out"; fail "the app did not start as the user"; }
  local pid
  pid=$(pgrep -fx "$app")
  [ "$(ps -o uid= -p "$pid" | tr -d ' ')" = $uid ] || fail "the app runs as uid $(ps -o uid= -p "$pid"), not the user's $uid"
  tr '\0' '\n' < "/proc/$pid/environ" | grep -qx "HOME=$tmp/home" || fail "the app's HOME is not the user's"
  tr '\0' '\n' < "/proc/$pid/environ" | grep -qx "DBUS_SESSION_BUS_ADDRESS=$bus" || fail "the app lost the session bus"
  [ "$(readlink "/proc/$pid/ns/net")" = "$(ip netns exec "$lab-pc" readlink /proc/self/ns/net)" ] ||
    fail "the app does not run in the lab's namespace"
  grep -q 'running as root' "$tmp/user-demo.out" && fail "the demo through sudo warned about root"

  # A camera's own password, stored the way the app's dialog stores it, from the lab's side.
  local out
  out=$(SUDO_USER=orvdemo XDG_RUNTIME_DIR="$tmp/run" DBUS_SESSION_BUS_ADDRESS="$bus" \
    timeout 60 "$repo/scripts/lab.sh" exec "$lab" "$tmp/build/orvandel-keyring-probe" "00:1A:2B:00:00:09" "stairs-1F")
  grep -qx "uid=$uid home=$tmp/home bus=$bus" <<< "$out" || fail "probe ran as: $out"
  grep -qx stored <<< "$out" || fail "the secret store did not take the password: $out"
  user secret-tool search --all service Orvandel 2> /dev/null | grep -q 'secret = stairs-1F' ||
    user secret-tool search --all server Orvandel 2> /dev/null | grep -q 'secret = stairs-1F' ||
    fail "the password is not in the user's keyring"
  ls "$tmp/home/.local/share/keyrings/"*.keyring > /dev/null 2>&1 || fail "no keyring file in the user's home"

  kill -TERM "$pid"
  wait "$demo" || true
  lab_exists && fail "the lab outlived the user's demo"
  pkill -u $uid 2> /dev/null || true
  echo "through sudo: the app ran as the user, in the lab, with the user's session; the password is in the user's keyring"
}

if [ "${1:-}" = --as-user ]; then
  shift
  as_desktop_user "$@"
  exit 0
fi

build=$(cd "$1" && pwd)
probe=$2
export ORVANDEL_DEMO_BUILD=$build
app=$build/src/app/orvandel
[ -x "$app" ] || { echo "no app in $build"; exit 77; }
tmp=$(mktemp -d)
chmod 755 "$tmp"
cleanup() {
  pkill -TERM -fx "$app" 2> /dev/null || true
  "$repo/scripts/lab.sh" down "$lab" > /dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# 1. The app's demo, then a CLI demo beside it.
unset SUDO_USER
"$repo/scripts/demo.sh" > "$tmp/app-demo.out" 2>&1 &
app_demo=$!
wait_for 60 pgrep -fx "$app" > /dev/null || { cat "$tmp/app-demo.out"; fail "the app's demo did not start"; }
grep -q 'running as root' "$tmp/app-demo.out" || fail "a demo from a root login did not say that the app runs as root"
cli_out=$(printf 'orvandel-cli discover --tsv 2> /dev/null | grep -c "^192\\.168\\.0\\."\n' |
  timeout 120 "$repo/scripts/demo.sh" --cli 2>&1) || { echo "$cli_out"; fail "the CLI demo failed beside the app's"; }
grep -q 'runs already: sharing it' <<< "$cli_out" || { echo "$cli_out"; fail "the CLI demo did not share the lab"; }
grep -qx 20 <<< "$cli_out" || { echo "$cli_out"; fail "the CLI demo did not list the lab's 20 cameras"; }
lab_exists || fail "the CLI demo removed the lab that the app's demo uses"
kill -0 "$app_demo" || fail "the app's demo ended with the CLI demo"
pkill -TERM -fx "$app"
wait_for 30 bash -c "! kill -0 $app_demo 2> /dev/null" || fail "the app's demo did not end with the app"
lab_exists && fail "the last demo to end left its lab behind"
echo "side by side: the CLI demo shared the app's lab, and the lab went with the last of them"

# 2. A lab started by hand stays.
ORVANDEL_CAMSIM=$build/tools/camsim/orvandel-camsim "$repo/scripts/lab.sh" up "$lab" > /dev/null
echo exit | timeout 60 "$repo/scripts/demo.sh" --cli > "$tmp/cli.out" 2>&1 || { cat "$tmp/cli.out"; fail "the CLI demo in a hand-made lab failed"; }
lab_exists || fail "the CLI demo removed a lab started by hand"
"$repo/scripts/lab.sh" down "$lab" > /dev/null
echo "a lab started by hand was used and left running"

# 3. Through sudo, as a desktop user.
unshare --mount --propagation private -- "$self" --as-user "$build" "$probe" "$tmp"
echo "demo: all cases behave"
