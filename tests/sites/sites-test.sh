#!/usr/bin/env bash
# Many sites run by Ansible, as an operator runs them: the real ansible-playbook drives two
# site hosts over ssh, each a network namespace with its own sshd and its own lab of
# simulated cameras, from a control namespace that reaches the sites only over ssh.
#
#   sites-test.sh CAMSIM CLI
#
# Each site host's sshd runs on a private port with a host key and an authorized key made
# for the test, in a mount namespace of its own: /run is a fresh tmpfs there (sshd's
# privilege separation folder), root's home and the sessions' TMPDIR are folders of the
# test, so nothing of the machine's own /run, /root or ssh setup is used or changed.
set -euo pipefail
camsim=$(realpath "$1")
cli=$(realpath "$2")
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for network namespaces"; exit 77; }
export PATH="$PATH:/usr/sbin:/sbin"

tmp=$(mktemp -d /tmp/orvandel-sites.XXXXXX)
chmod 700 "$tmp"
prefix="${ORVANDEL_LAB_PREFIX:-orvs$$}-s"
ctl="$prefix-ctl"
sites=(north south)
pids=()
cleanup() {
  [ -n "${KEEP:-}" ] && return  # KEEP=1: everything stays, for a look after a failure
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  for site in "${sites[@]}"; do "$repo/scripts/lab.sh" down "$prefix$site" > /dev/null 2>&1 || true; done
  ip netns del "$ctl" 2> /dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The cameras: three at north (the third refuses every firmware image), two at south.
common="mask=255.255.255.0 gw=192.168.0.1 reboot=1500 mode=static port=80"
cat > "$tmp/north.txt" << EOF
name=North%20Gate model=OV-2100 serial=SN0000N1 mac=00:1A:2B:10:00:01 ip=192.168.0.11 $common
name=North%20Dock model=OV-2100 serial=SN0000N2 mac=00:1A:2B:10:00:02 ip=192.168.0.12 $common
name=North%20Yard model=OV-2100 serial=SN0000N3 mac=00:1A:2B:10:00:03 ip=192.168.0.13 $common fw_update=refuse
EOF
cat > "$tmp/south.txt" << EOF
name=South%20Lobby model=OV-3300 serial=SN0000S1 mac=00:1A:2B:20:00:01 ip=192.168.0.11 $common
name=South%20Roof model=OV-3300 serial=SN0000S2 mac=00:1A:2B:20:00:02 ip=192.168.0.12 $common
EOF
export ORVANDEL_USER=camadm ORVANDEL_PASSWORD=orv4pw  # the simulated cameras' account

ssh-keygen -q -t ed25519 -N '' -C orvandel-test -f "$tmp/id_ed25519"
cp "$tmp/id_ed25519.pub" "$tmp/authorized_keys"
: > "$tmp/known_hosts"
ip netns add "$ctl"
ip -n "$ctl" link set lo up
k=0
for site in "${sites[@]}"; do
  k=$((k + 1))
  ORVANDEL_CAMSIM=$camsim "$repo/scripts/lab.sh" up "$prefix$site" --cameras "$tmp/$site.txt" > /dev/null
  pc="$prefix$site-pc"
  # The site host's management link: the only way from the control namespace to the site.
  ip -n "$ctl" link add "site$k" type veth peer name mgmt0 netns "$pc"
  ip -n "$ctl" addr add "10.255.$k.1/30" dev "site$k"
  ip -n "$ctl" link set "site$k" up
  ip -n "$pc" addr add "10.255.$k.2/30" dev mgmt0
  ip -n "$pc" link set mgmt0 up
  mkdir -p "$tmp/$site/home" "$tmp/$site/tmp"
  chmod 700 "$tmp/$site" "$tmp/$site/home" "$tmp/$site/tmp"
  ssh-keygen -q -t ed25519 -N '' -f "$tmp/$site/host_key"
  echo "[10.255.$k.2]:2222 $(cut -d' ' -f1,2 "$tmp/$site/host_key.pub")" >> "$tmp/known_hosts"
  cat > "$tmp/$site/sshd_config" << EOF
Port 2222
ListenAddress 10.255.$k.2
HostKey $tmp/$site/host_key
PidFile none
AuthorizedKeysFile $tmp/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitRootLogin prohibit-password
StrictModes no
Subsystem sftp internal-sftp
SetEnv TMPDIR=$tmp/$site/tmp
EOF
  ip netns exec "$pc" unshare --mount --propagation private sh -c \
    "mount -t tmpfs -o mode=755 tmpfs /run && mkdir /run/sshd && mount --bind '$tmp/$site/home' /root &&
     exec /usr/sbin/sshd -D -e -f '$tmp/$site/sshd_config'" 2> "$tmp/$site/sshd.log" &
  pids+=($!)
done
for k in 1 2; do
  for _ in $(seq 100); do
    ip netns exec "$ctl" bash -c "exec 3<>/dev/tcp/10.255.$k.2/2222" 2> /dev/null && break
    sleep 0.1
  done
done

# The control namespace has no way to a camera: only the two management links.
ip netns exec "$ctl" ip route get 192.168.0.11 > /dev/null 2>&1 && fail "the control namespace reaches a camera subnet"

# The collection, installed from the tree as an operator installs it.
mkdir -p "$tmp/control"
export HOME=$tmp/control LC_ALL=C.UTF-8 ANSIBLE_CONFIG=$tmp/ansible.cfg
ansible-galaxy collection install --offline -p "$tmp/collections" "$repo/contrib/ansible/orvandel/cameras" > /dev/null ||
  fail "ansible-galaxy could not install the collection from the tree"
cat > "$tmp/ansible.cfg" << EOF
[defaults]
collections_path = $tmp/collections
host_key_checking = True
forks = 10
timeout = 30
nocows = 1
retry_files_enabled = False
[ssh_connection]
ssh_args = -o UserKnownHostsFile=$tmp/known_hosts -o StrictHostKeyChecking=yes -o IdentitiesOnly=yes -o ControlMaster=auto -o ControlPersist=30s
EOF
cat > "$tmp/sites.yml" << EOF
all:
  children:
    orvandel_sites:
      hosts:
        site-north: {ansible_host: 10.255.1.2, orvandel_site: north}
        site-south: {ansible_host: 10.255.2.2, orvandel_site: south}
      vars:
        ansible_port: 2222
        ansible_user: root
        ansible_ssh_private_key_file: $tmp/id_ed25519
        ansible_python_interpreter: /usr/bin/python3
        orvandel_cli: $cli
        orvandel_login: camadm
        orvandel_password: orv4pw
        orvandel_check_limit: 60
EOF
chmod 600 "$tmp/sites.yml"
playbook() { (cd "$tmp/control" && ip netns exec "$ctl" ansible-playbook -i "$tmp/sites.yml" "$@"); }

# 1. One inventory of both sites, each camera once with its site.
start=$(date +%s%N)
playbook orvandel.cameras.discover_sites > "$tmp/discover.log" 2>&1 || { cat "$tmp/discover.log"; fail "discover_sites failed"; }
echo "two-site discovery (ansible-playbook, start to end): $((($(date +%s%N) - start) / 1000000)) ms"
/usr/bin/python3 - "$tmp/control/orvandel-inventory" << 'EOF' || fail "the merged inventory is not as expected"
import csv, json, sys
d = sys.argv[1]
merged = json.load(open(d + '/cameras.json'))
cams = merged['cameras']
expect = {'00:1A:2B:10:00:01': 'north', '00:1A:2B:10:00:02': 'north', '00:1A:2B:10:00:03': 'north',
          '00:1A:2B:20:00:01': 'south', '00:1A:2B:20:00:02': 'south'}
got = {mac: c['site'] for mac, c in cams.items()}
assert got == expect, got
assert all(c['firmware_version'] == '3.2.1' for c in cams.values()), cams
assert sorted(s['site'] for s in merged['sites']) == ['north', 'south'] and merged['unreached'] == [], merged['sites']
assert all(any(a['name'] == 'mgmt0' for a in s['adapters']) for s in merged['sites']), merged['sites']
rows = list(csv.DictReader(open(d + '/cameras.csv', newline='')))
assert sorted((r['mac'], r['site']) for r in rows) == sorted(expect.items()), rows
EOF
echo "merged inventory: 5 cameras, each once with its site (JSON and CSV): ok"

# 2. A firmware wave across both sites: north's two good cameras, then south's.
printf 'orvandel test image\n' > "$tmp/fw.bin"
uploads() { grep -c 'method=PUT target=/PSIA/System/updateFirmware auth=ok' "/run/orvandel-lab/$prefix$1/camsim.log" || true; }
cat > "$tmp/north-select.yml" << 'EOF'
orvandel_select_by_site:
  north: ["00:1A:2B:10:00:01", "00:1A:2B:10:00:02"]
  south: ["all"]
EOF
playbook orvandel.cameras.firmware_waves -e "orvandel_image=$tmp/fw.bin" \
  -e '{"orvandel_select": "{{ orvandel_select_by_site[orvandel_site] }}"}' -e "@$tmp/north-select.yml" \
  > "$tmp/wave1.log" 2>&1 || { cat "$tmp/wave1.log"; fail "the firmware wave failed"; }
[ "$(uploads north)" -eq 2 ] && [ "$(uploads south)" -eq 2 ] ||
  { cat "$tmp/wave1.log"; fail "the wave uploaded $(uploads north) images at north and $(uploads south) at south, not 2 and 2"; }
grep -q 'site-north *: ok=.* changed=[1-9].* failed=0' "$tmp/wave1.log" &&
  grep -q 'site-south *: ok=.* changed=[1-9].* failed=0' "$tmp/wave1.log" || { cat "$tmp/wave1.log"; fail "the recap"; }
echo "firmware wave across both sites: 4 cameras updated and checked: ok"

# 3. With north's third camera refusing the image, the rollout stops after north.
if playbook orvandel.cameras.firmware_waves -e "orvandel_image=$tmp/fw.bin" > "$tmp/wave2.log" 2>&1; then
  cat "$tmp/wave2.log"; fail "a wave with a refusing camera succeeded"
fi
grep -q '1 of 3 cameras did not do as asked' "$tmp/wave2.log" || { cat "$tmp/wave2.log"; fail "the failure's words"; }
[ "$(uploads south)" -eq 2 ] || { cat "$tmp/wave2.log"; fail "south got an image after north failed"; }
grep -q 'site-south' <(sed -n '/PLAY RECAP/,$p' "$tmp/wave2.log") && { cat "$tmp/wave2.log"; fail "south was run"; }
echo "a site that fails stops the rollout; the next site is untouched: ok"

# 4. A rotation: each site's new passwords only in a vault file on the control node.
printf 'vault-pass-for-the-test\n' > "$tmp/vault-pass"
chmod 600 "$tmp/vault-pass"
playbook orvandel.cameras.rotate_passwords -e orvandel_user=camadm -e orvandel_allow_basic=true \
  -e "orvandel_vault_password_file=$tmp/vault-pass" > "$tmp/rotate.log" 2>&1 ||
  { cat "$tmp/rotate.log"; fail "the rotation failed"; }
for site in "${sites[@]}"; do
  vault="$tmp/control/orvandel-vault/$site.netrc.vault"
  [ "$(head -c 14 "$vault")" = '$ANSIBLE_VAULT' ] || fail "$vault is not a vault file"
  [ "$(stat -c %a "$vault")" = 600 ] || fail "$vault is not 0600"
  grep -q password "$vault" && fail "$vault holds clear text"
  ansible-vault view --vault-password-file "$tmp/vault-pass" "$vault" > "$tmp/$site.netrc"
  chmod 600 "$tmp/$site.netrc"
  lines=$(grep -cE '^machine 00:1A:2B:[0-9A-F:]{8} login camadm password [A-Za-z0-9]{20}$' "$tmp/$site.netrc" || true)
  [ "$lines" -eq "$(grep -c '^name=' "$tmp/$site.txt")" ] || { cat "$tmp/rotate.log"; fail "$site's netrc has $lines lines"; }
  grep -q orv4pw "$tmp/rotate.log" && fail "a password is in the playbook's output"
  # The cameras answer the new passwords: a full discovery with the site's netrc reads
  # every firmware version (no camera refuses it).
  ORVANDEL_PASSWORD=wrong ip netns exec "$prefix$site-pc" "$cli" discover --full --tsv --netrc-file "$tmp/$site.netrc" \
    > "$tmp/$site.after" 2> /dev/null || fail "$site's cameras refuse their new passwords"
done
# Nothing of a secret stays on a site host: the credentials and new-password files of the
# runs, and the folders the playbooks made, are gone.
left=$(find "$tmp/north/tmp" "$tmp/south/tmp" -mindepth 1 2> /dev/null)
[ -z "$left" ] || fail "left on a site host: $left"
echo "rotation: each site's new passwords in a vault file, and the cameras take them: ok"

# 5. The dry run of an address plan sends nothing (check mode).
mkdir -p "$tmp/control/orvandel-plans"
# (The lab's camera namespace answers at every free address of its subnet: the plans ask
# for DHCP, which no answer at an address can refuse.)
printf 'mac,address,mask,gateway\n00:1A:2B:10:00:01,dhcp,,\n' > "$tmp/control/orvandel-plans/north.csv"
printf 'mac,address,mask,gateway\n00:1A:2B:20:00:02,dhcp,,\n' > "$tmp/control/orvandel-plans/south.csv"
playbook orvandel.cameras.address_plan --check -v > "$tmp/plan.log" 2>&1 || { cat "$tmp/plan.log"; fail "the plan's dry run"; }
[ "$(grep -c '"send": true' "$tmp/plan.log")" -eq 2 ] || { cat "$tmp/plan.log"; fail "the plans' dry runs"; }
grep -q 'set-ip.*vendor.*datagram' "$tmp/plan.log" || { cat "$tmp/plan.log"; fail "the dry run's plan"; }
after=$(ip netns exec "$prefix"north-pc "$cli" discover --tsv 2> /dev/null)
grep -w '192\.168\.0\.11' <<< "$after" | grep -qw static || fail "a dry run changed a camera: $after"
echo "address plans judged in check mode, nothing sent: ok"
