#!/usr/bin/env bash
# scripts/check-programs.sh on a scratch tree: a program of the bench list may be missing from
# this machine when its programs.txt line names a package of that list that apt knows; every
# other way of leaving a program's package out of the lists is still caught.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/scripts" "$scratch/tools/x"
cp -r "$repo/scripts/deps" "$scratch/scripts/"
failures=0
absent=orvandel-no-such-program-$$

# expect ok|fail PATTERN -- programs.txt lines
expect() {
  local want=$1 pattern=$2 out status=0
  shift 3
  printf '%s\n' "$@" > "$scratch/tools/x/programs.txt"
  out=$("$repo/scripts/check-programs.sh" "$scratch" 2>&1) || status=$?
  if [ "$want" = ok ] && [ "$status" -ne 0 ]; then
    echo "FAIL: [$*] should pass:"; echo "$out"; failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ "$status" -eq 0 ] || ! grep -qF -- "$pattern" <<< "$out"; }; then
    echo "FAIL: [$*] should fail with '$pattern' (status $status):"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok: [$*]"
  fi
}

have_apt_lists=false
compgen -G "/var/lib/apt/lists/*_Packages*" > /dev/null && have_apt_lists=true

expect ok "" -- "bench $absent nmap"
expect fail "name its package" -- "bench $absent"
expect fail "is not installed (its package belongs in one of: build demo test)" -- "test $absent"
expect fail "nmap is in none of scripts/deps/{build,demo,test}.txt" -- "test $absent nmap"
expect fail "is in none of" -- "bench $absent orvandel-no-such-package"
expect fail "comes from iproute2, not from nmap" -- "bench ip nmap"
expect ok "" -- "bench ip iproute2" "demo ip"
expect fail "one program per line" -- "bench $absent nmap extra"
if $have_apt_lists; then
  echo orvandel-no-such-package >> "$scratch/scripts/deps/bench.txt"
  expect fail "orvandel-no-such-package is not a package apt knows" -- "bench $absent orvandel-no-such-package"
  sed -i '$d' "$scratch/scripts/deps/bench.txt"
else
  echo "note: apt has no package lists here; the look-up of unknown packages was not tried"
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases behave"
