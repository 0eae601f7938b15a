#!/usr/bin/env bash
# Installs the Debian 12 packages that Orvandel needs, by purpose:
#
#   scripts/install-deps.sh build     building Orvandel and running the app
#   scripts/install-deps.sh demo      the above, and the demo lab
#   scripts/install-deps.sh test      the above, and the test suite's peers
#   scripts/install-deps.sh bench     the above, and the benchmarks and screenshot tools
#
# The lists are scripts/deps/*.txt. Only what is missing is installed; apt-get runs through
# sudo when not root. Packages installed here do not start their services: lighttpd and
# firewalld are peers the tests start by themselves, not servers this machine should run.
# A service the machine already had is never touched. (ORVANDEL_POLICY_RC and
# ORVANDEL_SYSTEMD_RUN move /usr/sbin/policy-rc.d and /run/systemd/system for its test.)
set -euo pipefail
deps=$(cd "$(dirname "$0")" && pwd)/deps

lists=()
case "${1:-test}" in
  build) lists=(build) ;;
  demo) lists=(build demo) ;;
  test) lists=(build demo test) ;;
  bench) lists=(build demo test bench) ;;
  *) echo "usage: $0 build|demo|test|bench" >&2; exit 2 ;;
esac

packages=()
for list in "${lists[@]}"; do
  while read -r p; do packages+=("$p"); done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$deps/$list.txt")
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# What is installed before, so that only the packages this run adds (with their own
# dependencies) have their services kept off.
before=$(mktemp)
dpkg-query -W -f='${Package}\n' | sort > "$before"

# invoke-rc.d asks /usr/sbin/policy-rc.d whether a package may start its service; 101 means
# no. One that the administrator already has stays as it is.
policy=${ORVANDEL_POLICY_RC:-/usr/sbin/policy-rc.d}
own_policy=false
cleanup() {
  rm -f "$before"
  if $own_policy; then "${sudo[@]}" rm -f "$policy"; fi
}
trap cleanup EXIT
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Orvandel install-deps.sh: no service starts during this installation.\nexit 101\n' |
    "${sudo[@]}" tee "$policy" > /dev/null
  "${sudo[@]}" chmod 755 "$policy"
  own_policy=true
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"

# Under systemd, the new packages' units are disabled too, so they do not start at the next
# boot either (and stopped, should one have been started all the same).
if [ -d "${ORVANDEL_SYSTEMD_RUN:-/run/systemd/system}" ] && command -v systemctl > /dev/null; then
  units=()
  while read -r p; do
    while read -r f; do
      case "$f" in
        */lib/systemd/system/*.service|*/lib/systemd/system/*.socket|*/lib/systemd/system/*.timer)
          [ -e "$f" ] && units+=("$(basename "$f")") ;;
      esac
    done < <(dpkg -L "$p" 2>/dev/null)
  done < <(dpkg-query -W -f='${Package}\n' | sort | comm -13 "$before" -)
  for u in "${units[@]}"; do
    case "$u" in *@.*) continue ;; esac
    if [ "$(systemctl is-enabled "$u" 2>/dev/null)" = enabled ]; then
      echo "Disabling $u (installed for Orvandel's tests, not for this machine)"
      "${sudo[@]}" systemctl disable --now "$u" > /dev/null 2>&1 || true
    fi
  done
fi
