#!/usr/bin/env bash
# Builds Orvandel and runs the whole test suite inside a fresh network namespace, so that
# nothing a test sends can reach this machine's network.
#
#   scripts/test.sh            three builds: plain, ASan+UBSan, TSan (the CI run)
#   scripts/test.sh plain      one build only (also: asan, tsan)
#
# The ASan+UBSan build uses clang: its `undefined` group also checks every call through a
# function pointer against the function's real type (-fsanitize=function), which GCC lacks.
# The plain and TSan builds use the default compiler (GCC).
set -euo pipefail
cd "$(dirname "$0")/.."

"$(pwd)/scripts/install-deps.sh" test

configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(plain asan tsan)

jobs=$(nproc)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo --preserve-env=CI,PATH)

for config in "${configs[@]}"; do
  dir="build-test-$config"
  compilers=()
  case "$config" in
    plain) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan)
      flags=(-DCMAKE_BUILD_TYPE=Debug -DORVANDEL_ASAN=ON)
      compilers=(CC=clang CXX=clang++)
      ;;
    # Qt itself is not built for ThreadSanitizer: this build leaves the windows out.
    tsan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_TSAN=ON -DORVANDEL_GUI=OFF) ;;
    *) echo "unknown build: $config" >&2; exit 2 ;;
  esac
  echo "=== $config build"
  # A build folder made with another compiler is made afresh (CMake keeps the first one).
  if [ ${#compilers[@]} -gt 0 ] && [ -f "$dir/CMakeCache.txt" ] &&
    ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  env "${compilers[@]}" cmake -S . -B "$dir" -G Ninja -DORVANDEL_WERROR="$werror" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $config tests"
  "${as_root[@]}" unshare --net -- scripts/run-ctest.sh "$dir" "$config"
done
