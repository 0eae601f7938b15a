#!/usr/bin/env bash
# Builds the Debian package of Orvandel: a Release build without the tests, then cpack -G DEB.
#
#   scripts/package.sh [OUTPUT_DIR [BUILD_DIR]]
#
# OUTPUT_DIR (default: the current folder) receives orvandel_VERSION-1_ARCH.deb; BUILD_DIR
# (default: build-package) is the Release build. Install the package with
#   sudo apt install ./orvandel_*.deb
# The compiler flags are Debian's hardening flags (dpkg-buildflags).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)
build=$(mkdir -p "${2:-$source_dir/build-package}" && cd "${2:-$source_dir/build-package}" && pwd)

for program in dpkg-buildflags dpkg-shlibdeps cmake ninja; do
  command -v "$program" >/dev/null || {
    echo "$0: $program is missing: scripts/install-deps.sh build" >&2
    exit 1
  }
done

# Hardening (PIE, stack protector, fortified functions, full RELRO); no -g or -O2 (the
# Release build sets its own optimisation and the package is stripped), and no file-prefix
# maps of the current folder, so that the compiler cache serves every checkout alike.
flags() {
  DEB_BUILD_MAINT_OPTIONS="hardening=+all reproducible=-fixfilepath,-fixdebugpath" \
    DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2" dpkg-buildflags --get "$1"
}
cppflags=$(flags CPPFLAGS)

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANDEL_TESTS=OFF -DORVANDEL_QUICK_BUILD=ON \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "${ORVANDEL_JOBS:-$(nproc)}"
rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
for deb in "$build"/cpack/orvandel_*.deb; do
  cp "$deb" "$out/"
  echo "$out/$(basename "$deb")"
done
