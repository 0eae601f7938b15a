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
  case "$config" in
    plain) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DORVANDEL_ASAN=ON) ;;
    # Qt itself is not built for ThreadSanitizer: this build leaves out the windows and the
    # firewall exception (QtDBus).
    tsan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_TSAN=ON -DORVANDEL_GUI=OFF -DORVANDEL_FIREWALL=OFF) ;;
    *) echo "unknown build: $config" >&2; exit 2 ;;
  esac
  echo "=== $config build"
  cmake -S . -B "$dir" -G Ninja -DORVANDEL_WERROR="$werror" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $config tests"
  "${as_root[@]}" unshare --net -- scripts/run-ctest.sh "$dir" "$config"
done
