#!/usr/bin/env bash
# install-deps.sh on a machine with systemd, with apt-get, dpkg and systemctl stood in for:
# the packages it installs start no service and have their units disabled, a service the
# machine already had is left alone, and an administrator's own policy-rc.d stays as it was.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/units/lib/systemd/system" "$work/systemd-run"
touch "$work/units/lib/systemd/system/"{lighttpd.service,firewalld.service,ssh.service}

# The machine has every package of the lists but lighttpd and firewalld; ssh is the
# administrator's own, with an enabled service.
sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$repo"/scripts/deps/{build,demo,test}.txt |
  grep -vx -e lighttpd -e firewalld > "$work/installed"
echo ssh >> "$work/installed"

cat > "$work/bin/dpkg-query" <<SHIM
#!/bin/bash
if [ "\$1" = -W ] && [ "\$2" = "-f=\\\${Package}\\\\n" ]; then sort -u "$work/installed"; exit 0; fi
pkg=\${@: -1}
grep -qx -- "\$pkg" "$work/installed" && printf 'install ok installed'
exit 0
SHIM
cat > "$work/bin/dpkg" <<SHIM
#!/bin/bash
[ "\$1" = -L ] && echo "$work/units/lib/systemd/system/\$2.service"
exit 0
SHIM
cat > "$work/bin/apt-get" <<SHIM
#!/bin/bash
echo "apt-get \$*" >> "$work/log"
case " \$* " in *" install "*)
  "$work/policy-rc.d" x start; echo "policy during install: \$?" >> "$work/log"
  for a in "\$@"; do case "\$a" in -*|install) ;; *) echo "\$a" >> "$work/installed" ;; esac; done ;;
esac
exit 0
SHIM
cat > "$work/bin/systemctl" <<SHIM
#!/bin/bash
echo "systemctl \$*" >> "$work/log"
[ "\$1" = is-enabled ] && echo enabled
exit 0
SHIM
chmod +x "$work/bin/"*

run() {
  PATH="$work/bin:$PATH" ORVANDEL_POLICY_RC="$work/policy-rc.d" ORVANDEL_SYSTEMD_RUN="$work/systemd-run" \
    "$repo/scripts/install-deps.sh" "$@" > /dev/null
}
check() { grep -q -- "$1" "$work/log" || { echo "expected '$1' in:"; cat "$work/log"; exit 1; }; }
refuse() { ! grep -q -- "$1" "$work/log" || { echo "did not expect '$1' in:"; cat "$work/log"; exit 1; }; }

[ "$(id -u)" -eq 0 ] || { echo "install-deps.sh uses sudo when not root; run as root"; exit 77; }
run test
check 'install -y -qq --no-install-recommends lighttpd firewalld'
check 'policy during install: 101'
check 'systemctl disable --now lighttpd.service'
check 'systemctl disable --now firewalld.service'
refuse 'ssh.service'
[ ! -e "$work/policy-rc.d" ] || { echo "policy-rc.d was left behind"; exit 1; }

# Nothing missing: no apt-get at all.
: > "$work/log"
run test
refuse 'apt-get'

# An administrator's own policy-rc.d is used as it is and kept.
sed -i '/^lighttpd$/d' "$work/installed"
printf '#!/bin/sh\nexit 0\n' > "$work/policy-rc.d"
chmod +x "$work/policy-rc.d"
: > "$work/log"
run test
check 'policy during install: 0'
grep -qx 'exit 0' "$work/policy-rc.d" || { echo "the administrator's policy-rc.d was changed"; exit 1; }
echo "install-deps.sh keeps new services off and leaves the machine's own alone"
