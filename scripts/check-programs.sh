#!/usr/bin/env bash
# Checks that every program the project starts comes from a package that its install list
# brings (scripts/deps/LIST.txt), so that a fresh machine has it.
#
# Each folder that starts programs keeps a programs.txt beside its code: one "LIST PROGRAM"
# per line, LIST being build, demo, test or bench (each includes the ones before it), and
# "ignore WORD" for a string in the code that names a program but is not started as one.
# C++ files that start processes are also read for quoted program names that the list of
# their folder forgets.
set -uo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
deps=$repo/scripts/deps
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

lists_for() {
  case "$1" in
    build) echo build ;;
    demo) echo build demo ;;
    test) echo build demo test ;;
    bench) echo build demo test bench ;;
    *) return 1 ;;
  esac
}

# The package that installed a file, looked up under /usr-merged and plain paths alike.
owner() {
  local path=$1 candidates=("$1") real
  real=$(readlink -f "$path")
  candidates+=("$real")
  for p in "$path" "$real"; do
    case "$p" in
      /usr/*) candidates+=("${p#/usr}") ;;
      *) candidates+=("/usr$p") ;;
    esac
  done
  for p in "${candidates[@]}"; do
    local pkg
    pkg=$(dpkg -S "$p" 2>/dev/null | grep -v '^diversion' | head -n1 | cut -d: -f1)
    [ -n "$pkg" ] && { echo "$pkg"; return 0; }
  done
  return 1
}

essential() { [ "$(dpkg-query -W -f='${Essential}' "$1" 2>/dev/null)" = yes ]; }

# A package of the lists, or one that a listed package depends on directly (imagemagick
# brings its programs through imagemagick-6.q16).
listed() {
  local pkg=$1 list name
  shift
  for list in "$@"; do
    while read -r name; do
      [ "$name" = "$pkg" ] && return 0
      dpkg-query -W -f='${Depends},${Pre-Depends}\n' "$name" 2>/dev/null |
        tr ',|' '\n\n' | sed -E 's/^ *([^ :]+).*/\1/' | grep -qx -- "$pkg" && return 0
    done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$deps/$list.txt")
  done
  return 1
}

check_program() {
  local where=$1 set=$2 program=$3 lists path pkg
  lists=$(lists_for "$set") || { fail "$where: unknown list '$set' for $program"; return; }
  path=$(type -P -- "$program") || {
    fail "$where: $program is not installed (its package belongs in one of: $lists)"
    return
  }
  pkg=$(owner "$path") || { fail "$where: $program ($path) belongs to no Debian package"; return; }
  essential "$pkg" && return
  # shellcheck disable=SC2086
  listed "$pkg" $lists || fail "$where: $program comes from $pkg, which is in none of scripts/deps/{${lists// /,}}.txt"
}

checked=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  rel=${file#"$repo"/}
  declare -A known=()
  while read -r set program rest; do
    [ -z "$set" ] && continue
    case "$set" in \#*) continue ;; esac
    [ -n "$rest" ] && { fail "$rel: one program per line: $set $program $rest"; continue; }
    known[$program]=1
    [ "$set" = ignore ] && continue
    check_program "$rel" "$set" "$program"
    checked=$((checked + 1))
  done < "$file"
  # Quoted names in the C++ sources of this folder that start processes.
  while IFS= read -r src; do
    while IFS= read -r word; do
      [ -n "${known[$word]:-}" ] && continue
      path=$(type -P -- "$word") || continue
      pkg=$(owner "$path") || continue
      essential "$pkg" && continue
      fail "${src#"$repo"/} starts processes and names \"$word\" ($pkg), which ${rel} does not list"
    done < <(grep -oE '"[A-Za-z][A-Za-z0-9_.+-]*[ "]' "$src" | sed -E 's/^"//; s/[ "]$//' | sort -u)
  done < <(grep -rlE 'RunProgram|posix_spawn|QProcess|execv|popen|system\(' --include='*.cpp' --include='*.h' "$folder")
  unset known
done < <(find "$repo" -name programs.txt -not -path '*/build*' -not -path '*/.git/*' | sort)

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s); $checked program(s) checked"
  exit 1
fi
echo "all $checked programs come from listed packages"
