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

# Every camera of the demo lab that has a picture and takes the default account gets its own
# (all but Stairs 1F's own account, Canteen's Basic, Warehouse 2's HTTP 500, Old Annex's
# refusal), and the two hostile pictures are refused with their reason and no file.
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"; "$repo/scripts/lab.sh" down "$name" > /dev/null 2>&1 || true' EXIT
shots=$("$repo/scripts/lab.sh" exec "$name" "$cli" snapshot --select all --out "$pictures/out" 2> /dev/null) || true
saved=$(grep -c $'\tsaved ' <<< "$shots" || true)
distinct=$(md5sum "$pictures"/out/*.jpg | cut -d' ' -f1 | sort -u | wc -l)
[ "$saved" -eq 14 ] && [ "$distinct" -eq 14 ] ||
  { echo "snapshots in the lab: $saved saved, $distinct distinct, not 14:"; printf '%s\n' "$shots"; exit 1; }
grep -q $'^192\\.168\\.0\\.21\t.*image too large: 60000x60000' <<< "$shots" &&
  grep -q $'^192\\.168\\.0\\.28\t.*truncated' <<< "$shots" ||
  { echo "the demo lab's hostile pictures:"; printf '%s\n' "$shots"; exit 1; }
[ ! -e "$pictures/out/00-1A-2B-00-00-0B.jpg" ] && [ ! -e "$pictures/out/00-1A-2B-00-00-12.jpg" ] ||
  { echo "a hostile picture was written"; exit 1; }

"$repo/scripts/lab.sh" down "$name"
if ip netns list | awk '{print $1}' | grep -q -- "^$name-"; then
  echo "lab.sh down left namespaces behind"; exit 1
fi
if "$repo/scripts/lab.sh" exec "$name" true 2> /dev/null; then
  echo "exec ran in a lab that is down"; exit 1
fi
echo "lab up, discovery of 20 cameras, 14 pictures of their own and 2 hostile ones refused, lab down: ok"
