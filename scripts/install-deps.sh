#!/usr/bin/env bash
# Installs the Debian 12 packages that Orvandel needs to build, test and run.
# Only what is missing is installed; apt-get runs through sudo when not root.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev
  libxlsxwriter-dev qtkeychain-qt6-dev
  # tests
  libgtest-dev libgmock-dev iproute2 procps util-linux busybox lighttpd dbus-daemon firewalld
  # running the app and taking its screenshots
  fonts-nanum xdg-utils xvfb xauth x11-apps imagemagick
  # benchmarks
  nmap time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
