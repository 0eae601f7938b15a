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

# The layer a path inside src/ (or an include's path) belongs to: the longest folder of
# layers.txt that it begins with; empty for none.
layer_of() {
  local path=$1 best="" folder
  for folder in "${!rank[@]}"; do
    case "$path" in
      "$folder"/*) [ ${#folder} -gt ${#best} ] && best=$folder ;;
    esac
  done
  printf '%s' "$best"
}

failures=0
while read -r file; do
  rel=${file#"$repo"/src/}
  [ -n "$(layer_of "$rel")" ] || { echo "FAIL: src/$rel is in no folder of src/layers.txt"; failures=$((failures + 1)); }
done < <(find "$repo/src" -name '*.h' -o -name '*.cpp')
while IFS=: read -r file line text; do
  rel=${file#"$repo"/}
  case "$rel" in
    src/*) own=$(layer_of "${rel#src/}"); own_rank=${rank[$own]:-0} ;;
    *) own=${rel%%/*}; own_rank=$top ;;
  esac
  target=$(layer_of "$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<< "$text")")
  [ -n "$target" ] || continue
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
