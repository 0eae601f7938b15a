#!/usr/bin/env bash
# The README's lab steps as a user types them: up, a discovery from the PC side, down.
#   lab-script.sh CAMSIM CLI
set -euo pipefail
camsim=$1
cli=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for network namespaces"; exit 77; }
name="${ORVANDEL_LAB_PREFIX:-orvt$$}-script"
trap '"$repo/scripts/lab.sh" down "$name" > /dev/null 2>&1 || true' EXIT

ORVANDEL_CAMSIM=$camsim "$repo/scripts/lab.sh" up "$name"
out=$("$repo/scripts/lab.sh" exec "$name" "$cli" discover --tsv 2> /dev/null)
found=$(printf '%s\n' "$out" | grep -c '^192\.168\.0\.' || true)
[ "$found" -eq 20 ] || { echo "discovery in the lab listed $found cameras, not 20:"; printf '%s\n' "$out"; exit 1; }

"$repo/scripts/lab.sh" down "$name"
if ip netns list | awk '{print $1}' | grep -q -- "^$name-"; then
  echo "lab.sh down left namespaces behind"; exit 1
fi
if "$repo/scripts/lab.sh" exec "$name" true 2> /dev/null; then
  echo "exec ran in a lab that is down"; exit 1
fi
echo "lab up, discovery of 20 cameras, lab down: ok"
