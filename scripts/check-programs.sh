#!/usr/bin/env bash
# Checks that every program the project starts comes from a package that its install list
# brings (scripts/deps/LIST.txt), so that a fresh machine has it.
#
# Each folder that starts programs keeps a programs.txt beside its code: one "LIST PROGRAM
# [PACKAGE]" per line, LIST being build, demo, test or bench (each includes the ones before it),
# and "ignore WORD" for a string in the code that names a program but is not started as one.
# The test command installs build, demo and test only, so a program of the bench list need not
# be on this machine: such a line names its PACKAGE, which must be in a list and known to apt.
# Where the program is installed, it must come from PACKAGE or one of PACKAGE's dependencies.
# C++ files that start processes are also read for quoted lower-case program names that the list of
# their folder forgets.
set -uo pipefail
repo=$(cd "${1:-$(dirname "$0")/..}" && pwd)
deps=$repo/scripts/deps
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

declare -A includes=([build]="build" [demo]="build demo" [test]="build demo test"
                     [bench]="build demo test bench")

# Every Essential package is on every Debian machine.
declare -A essential=()
while read -r pkg flag; do [ "$flag" = yes ] && essential[$pkg]=1; done \
  < <(dpkg-query -W -f='${Package} ${Essential}\n')

# A list allows its packages and what they depend on directly (imagemagick brings its
# programs through imagemagick-6.q16).
declare -A allowed=() depends_of=() named_in=()
for list in build demo test bench; do
  names=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$deps/$list.txt")
  for name in $names; do allowed[$list:$name]=1 named_in[$list:$name]=1; done
  # shellcheck disable=SC2086
  while IFS=$'\t' read -r name depends; do
    for dep in $(tr ',|' '\n\n' <<< "$depends" | sed -E 's/^ *([^ :(]+).*/\1/' | sort -u); do
      allowed[$list:$dep]=1
      depends_of[$name:$dep]=1
    done
  done < <(dpkg-query -W -f='${Package}\t${Depends},${Pre-Depends}\n' $names 2>/dev/null)
done

# The lists name real packages, not names another package provides: install-deps.sh would
# otherwise install them again on every run. The test run installs build, demo and test; the
# bench list's packages need only be known to apt (it has package lists once install-deps.sh
# has run apt-get update; without any, that part cannot be checked and is said so).
installed=$(dpkg-query -W -f='${Package} ${Status}\n' | awk '$NF == "installed" {print $1}')
for list in build demo test; do
  for name in $(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$deps/$list.txt"); do
    grep -qx -- "$name" <<< "$installed" || fail "scripts/deps/$list.txt: $name is not an installed package"
  done
done
apt_lists=${ORVANDEL_APT_LISTS:-/var/lib/apt/lists}
have_apt_lists=false
compgen -G "$apt_lists/*_Packages*" > /dev/null && have_apt_lists=true
$have_apt_lists || echo "note: apt has no package lists (apt-get update); packages that are not installed were not looked up"
# A real package, not a name another package only provides: apt-cache show prints its record.
known_to_apt() {
  grep -qx -- "$1" <<< "$installed" && return 0
  $have_apt_lists || return 0
  [ "$(apt-cache show --no-all-versions -- "$1" 2> /dev/null | sed -n 1p)" = "Package: $1" ]
}
for name in $(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$deps/bench.txt"); do
  known_to_apt "$name" || fail "scripts/deps/bench.txt: $name is not a package apt knows"
done

# What to check: "where|list|program|package" for listed programs, "where|scan|word|" for
# names found in code that starts processes.
checks=()
while IFS= read -r file; do
  folder=$(dirname "$file")
  rel=${file#"$repo"/}
  declare -A known=()
  while read -r set program package rest; do
    [ -z "$set" ] && continue
    case "$set" in \#*) continue ;; esac
    [ -n "$rest" ] && { fail "$rel: one program per line: $set $program $package $rest"; continue; }
    known[$program]=1
    [ "$set" = ignore ] && continue
    [ -n "${includes[$set]:-}" ] || { fail "$rel: unknown list '$set' for $program"; continue; }
    checks+=("$rel|$set|$program|$package")
  done < "$file"
  while IFS= read -r src; do
    while IFS= read -r word; do
      [ -n "${known[$word]:-}" ] || checks+=("${src#"$repo"/}|scan:$rel|$word|")
    done < <(grep -oE '"[a-z][a-z0-9_.+-]*[ "]' "$src" | sed -E 's/^"//; s/[ "]$//' | sort -u)
  done < <(grep -rlE 'RunProgram|posix_spawn|QProcess|execv|popen|system\(' --include='*.cpp' --include='*.h' "$folder")
  unset known
done < <(find "$repo" -name programs.txt -not -path '*/build*' -not -path '*/.git/*' | sort)

# Where each program is, and every spelling of that path dpkg may have recorded (/usr-merged
# or not). One pass over dpkg's file lists maps them all to packages.
declare -A path_of=() owner=()
candidates=$(mktemp)
trap 'rm -f "$candidates"' EXIT
for entry in "${checks[@]}"; do
  IFS='|' read -r _ _ program _ <<< "$entry"
  [ -n "${path_of[$program]+x}" ] && continue
  path=$(type -P -- "$program") || { path_of[$program]=""; continue; }
  path_of[$program]=$path
  real=$(readlink -f "$path")
  for p in "$path" "$real"; do
    printf '%s\n%s\n' "$p" "$(case "$p" in /usr/*) echo "${p#/usr}" ;; *) echo "/usr$p" ;; esac)"
  done >> "$candidates"
done
while IFS= read -r line; do
  list_file=${line%%:/*}
  pkg=$(basename "$list_file" .list)
  owner[${line#*:}]=${pkg%%:*}
done < <(grep -HxF -f "$candidates" /var/lib/dpkg/info/*.list 2>/dev/null)

package_of() {
  local path=$1 real p
  real=$(readlink -f "$path")
  for p in "$path" "$real" "${path#/usr}" "/usr$path" "${real#/usr}" "/usr$real"; do
    [ -n "${owner[$p]:-}" ] && { echo "${owner[$p]}"; return 0; }
  done
  return 1
}

checked=0
for entry in "${checks[@]}"; do
  IFS='|' read -r where set program named <<< "$entry"
  path=${path_of[$program]}
  case "$set" in
    scan:*)
      [ -n "$path" ] || continue
      pkg=$(package_of "$path") || continue
      [ -n "${essential[$pkg]:-}" ] && continue
      fail "$where starts processes and names \"$program\" ($pkg), which ${set#scan:} does not list"
      ;;
    *)
      checked=$((checked + 1))
      lists=${includes[$set]}
      if [ -n "$named" ]; then
        # The named package is in one of the lists this line allows, by name.
        ok=false
        for list in $lists; do [ -n "${named_in[$list:$named]:-}" ] && ok=true; done
        $ok || { fail "$where: $program: $named is in none of scripts/deps/{${lists// /,}}.txt"; continue; }
        known_to_apt "$named" || { fail "$where: $program: $named is not a package apt knows"; continue; }
      fi
      if [ -z "$path" ]; then
        # The test command installs build, demo and test: a program of those is a missing
        # install step. One of the bench list may be absent, as long as its package is named.
        case "$set" in
          bench) [ -n "$named" ] || fail "$where: $program is not installed here: name its package (bench $program PACKAGE)" ;;
          *) fail "$where: $program is not installed (its package belongs in one of: $lists)" ;;
        esac
        continue
      fi
      pkg=$(package_of "$path") || { fail "$where: $program ($path) belongs to no Debian package"; continue; }
      [ -n "${essential[$pkg]:-}" ] && continue
      if [ -n "$named" ]; then
        [ "$pkg" = "$named" ] || [ -n "${depends_of[$named:$pkg]:-}" ] ||
          fail "$where: $program comes from $pkg, not from $named"
        continue
      fi
      ok=false
      for list in $lists; do [ -n "${allowed[$list:$pkg]:-}" ] && ok=true; done
      $ok || fail "$where: $program comes from $pkg, which is in none of scripts/deps/{${lists// /,}}.txt"
      ;;
  esac
done

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s); $checked program(s) checked"
  exit 1
fi
echo "all $checked programs come from listed packages"
