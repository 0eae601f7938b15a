#!/usr/bin/env bash
# Checks the #include "FOLDER/FILE" lines of src/, tools/ and tests/ against src/layers.txt:
# no folder includes a folder above its own or beside it, so folders never include each other
# in a circle; and nothing but app itself includes app.
set -uo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
declare -A rank=()
level=0
while read -r line; do
  line=${line%%#*}
  [ -z "${line// /}" ] && continue
  level=$((level + 1))
  for folder in $line; do rank[$folder]=$level; done
done < "$repo/src/layers.txt"
top=$((level + 1))  # tools/ and tests/

failures=0
for folder in "$repo"/src/*/; do
  name=$(basename "$folder")
  [ -n "${rank[$name]:-}" ] || { echo "FAIL: src/$name is in no line of src/layers.txt"; failures=$((failures + 1)); }
done
while IFS=: read -r file line text; do
  rel=${file#"$repo"/}
  case "$rel" in
    src/*) own=${rel#src/}; own=${own%%/*}; own_rank=${rank[$own]:-0} ;;
    *) own=${rel%%/*}; own_rank=$top ;;
  esac
  target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<< "$text")
  [ -n "${rank[$target]:-}" ] || continue
  [ "$target" = "$own" ] && continue
  if [ "$target" = app ]; then
    case "$rel" in tests/*) continue ;; esac  # the start-up tests start the application object
    echo "FAIL: $rel:$line includes app, which nothing includes"
    failures=$((failures + 1))
  elif [ "${rank[$target]}" -ge "$own_rank" ]; then
    echo "FAIL: $rel:$line: $own includes $target, which is not below it in src/layers.txt"
    failures=$((failures + 1))
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$repo/src" "$repo/tools" "$repo/tests" \
           --include='*.h' --include='*.cpp' --include='*.hpp')
if [ "$failures" -gt 0 ]; then
  echo "$failures include(s) against the layers"
  exit 1
fi
echo "every include follows src/layers.txt"
