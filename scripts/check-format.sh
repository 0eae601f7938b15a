#!/usr/bin/env bash
# Checks that the C++ sources are formatted as .clang-format says (clang-format 14, as
# Debian 12 has it).
#   scripts/check-format.sh          names the files that differ (exit 1 if any)
#   scripts/check-format.sh --fix    formats them in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find src tools tests \( -name '*.cpp' -o -name '*.h' \) -type f | LC_ALL=C sort)
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One run over every file; each place that differs is reported as "FILE:LINE:COL: error: ...".
if report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "${#files[@]} files formatted as .clang-format says"
  exit 0
fi
printf 'not formatted as .clang-format says (scripts/check-format.sh --fix formats them):\n'
grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<< "$report" | cut -d: -f1 | uniq | sed 's/^/  /' || printf '%s\n' "$report"
exit 1
