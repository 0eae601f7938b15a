#!/usr/bin/env bash
# Builds Orvandel and runs the whole test suite inside a fresh network namespace, so that
# nothing a test sends can reach this machine's network.
#
#   scripts/test.sh            three builds: plain, ASan+UBSan, TSan (the CI run)
#   scripts/test.sh plain      one build only (also: asan, tsan)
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
    # clang: its "undefined" group also checks calls through a function pointer of the
    # wrong type (-fsanitize=function), which GCC cannot.
    asan)
      flags=(-DCMAKE_BUILD_TYPE=Debug -DORVANDEL_ASAN=ON)
      compilers=(CC=clang CXX=clang++)
      ;;
    # Qt itself is not built for ThreadSanitizer: this build leaves out the windows and the
    # firewall exception (QtDBus).
    tsan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_TSAN=ON -DORVANDEL_GUI=OFF -DORVANDEL_FIREWALL=OFF) ;;
    *) echo "unknown build: $config" >&2; exit 2 ;;
  esac
  echo "=== $config build"
  # CMake keeps the compiler a build folder was first made with: a folder made with
  # another one is made afresh.
  if [ -f "$dir/CMakeCache.txt" ]; then
    want=c++
    [ ${#compilers[@]} -gt 0 ] && want=clang++
    grep -q "^CMAKE_CXX_COMPILER:FILEPATH=.*/$want\$" "$dir/CMakeCache.txt" || rm -rf "$dir"
  fi
  env "${compilers[@]}" cmake -S . -B "$dir" -G Ninja -DORVANDEL_WERROR="$werror" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $config tests"
  "${as_root[@]}" unshare --net -- scripts/run-ctest.sh "$dir" "$config"
done
