#!/usr/bin/env bash
# A camera lab for trying Orvandel by hand, in network namespaces of its own: nothing it
# sends can reach this machine's network.
#
#   scripts/lab.sh up NAME [--cameras FILE] [camsim options]
#                                             PC namespace NAME-pc and camera namespace
#                                             NAME-cams joined by a veth (192.168.0.0/24, the PC
#                                             at 192.168.0.100), with the demo's 20 simulated
#                                             cameras, or those of FILE (one camera per line)
#   scripts/lab.sh cameras                    prints the demo's camera lines, a start for FILE
#   scripts/lab.sh exec NAME COMMAND [ARG...] runs COMMAND in the PC namespace (as the user who
#                                             called sudo, with the desktop session kept)
#   scripts/lab.sh down NAME                  stops the simulator and removes everything
#   scripts/lab.sh join NAME PID [options]    as up, unless the lab runs already; PID uses it
#   scripts/lab.sh leave NAME PID             PID is done with it: a lab that join brought up
#                                             is removed once no process that joined is left
#
# Extra camsim options go to the simulator, e.g. --all "delay=200 jitter=300".
# The cameras' web servers want Orvandel's default device credentials unless
# ORVANDEL_USER / ORVANDEL_PASSWORD say otherwise. Needs root: re-runs itself with sudo.
#
# exec runs COMMAND as the user who called sudo (SUDO_USER), with that user's HOME, settings,
# session bus and secret store, never as root by accident; from a root login (no SUDO_USER) it
# runs as root.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR,DBUS_SESSION_BUS_ADDRESS,LANG,LANGUAGE,LC_ALL,ORVANDEL_USER,ORVANDEL_PASSWORD,ORVANDEL_CAMSIM \
    -- "$0" "$@"
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '5,23p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ "${1:-}" = cameras ] || [ $# -ge 2 ] || usage
action=$1
name=${2:-cameras}
shift $(($# < 2 ? $# : 2))
case "$name" in *[!A-Za-z0-9_-]*|"") echo "lab.sh: NAME takes letters, digits, - and _" >&2; exit 2 ;; esac
pc_ns="$name-pc"
cam_ns="$name-cams"
state="/run/orvandel-lab/$name"
camsim=${ORVANDEL_CAMSIM:-$repo/build/tools/camsim/orvandel-camsim}

write_cameras() {
  # The demo lab shows every kind of camera the program meets. All of them sit in
  # 192.168.0.0/24 (mask 255.255.255.0, gateway 192.168.0.1), reboot in 3 s and move 1.5 s
  # after a set-IP. The vendor broadcast cameras answer the default account, except Server
  # Room (HTTP Digest, SHA-256 only) and Stairs 1F (an account of its own: operator /
  # stairs-1F). Lobby, Stairs B1 and Gate West also speak ONVIF; Reception, Warehouse 1 and
  # Roof speak ONVIF only. Parking North comes back from a reboot with a new lease (.43),
  # Parking South never comes back, Loading Dock acknowledges an upload but keeps its firmware,
  # Lobby's factory default address is 192.168.0.250; 정문 카메라, 후문, Elevator Hall and Roof
  # serve their pages on port 8080; Gate East answers slowly, Warehouse 2 answers every
  # request with HTTP 500 and Old Annex refuses connections. Every camera serves a picture
  # of its own (its name on a field coloured by its MAC), but Garden's claims 60000x60000
  # pixels and Corridor 3F's is cut short.
  local common="mask=255.255.255.0 gw=192.168.0.1 reboot=3000 move_delay=1500"
  sed "s/\$/ $common/" <<'CAMERAS'
name=Lobby model=OV-2100%20Dome serial=SN00000101 mac=00:1A:2B:00:00:01 mode=static ip=192.168.0.11 port=80 default_ip=192.168.0.250 onvif=on
name=정문%20카메라 model=OV-3300%20Bullet serial=SN00000102 mac=00:1A:2B:00:00:02 mode=static ip=192.168.0.12 port=8080
name=Parking%20North model=OV-5200%20PTZ serial=SN00000103 mac=00:1A:2B:00:00:03 mode=dhcp ip=192.168.0.13 port=80 reboot_ip=192.168.0.43
name=Parking%20South model=OV-5200%20PTZ serial=SN00000104 mac=00:1A:2B:00:00:04 mode=dhcp ip=192.168.0.14 port=0 back=no
name=Loading%20Dock model=OV-1080%20Box serial=SN00000105 mac=00:1A:2B:00:00:05 mode=apipa ip=192.168.0.15 port=80 fw_update=keep
name=후문 model=OV-2100%20Dome serial=SN00000106 mac=00:1A:2B:00:00:06 mode=static ip=192.168.0.16 port=8080 fw=3.1.9 fwdate=2023-06-30
name=Server%20Room model=OV-1080%20Box serial=SN00000107 mac=00:1A:2B:00:00:07 mode=static ip=192.168.0.17 port=80 auth=digest algorithm=SHA-256 qop=auth
name=Stairs%20B1 model=OV-2100%20Dome serial=SN00000108 mac=00:1A:2B:00:00:08 mode=dhcp ip=192.168.0.18 port=80 onvif=on
name=Stairs%201F model=OV-2100%20Dome serial=SN00000109 mac=00:1A:2B:00:00:09 mode=static ip=192.168.0.19 port=80 user=operator password=stairs-1F
name=Elevator%20Hall model=OV-3300%20Bullet serial=SN00000110 mac=00:1A:2B:00:00:0A mode=static ip=192.168.0.20 port=8080
name=Garden model=OV-5200%20PTZ serial=SN00000111 mac=00:1A:2B:00:00:0B mode=apipa ip=192.168.0.21 port=0 snapshot=huge
name=Gate%20West model=OV-3300%20Bullet serial=SN00000112 mac=00:1A:2B:00:00:0C mode=static ip=192.168.0.22 port=80 onvif=on
name=Gate%20East model=OV-3300%20Bullet serial=SN00000113 mac=00:1A:2B:00:00:0D mode=static ip=192.168.0.23 port=80 http=slow
name=Reception model=OV-7000%20Fisheye serial=SN00000114 mac=00:1A:2B:00:00:0E mode=dhcp ip=192.168.0.24 port=80 onvif=only
name=Warehouse%201 model=OV-7000%20Fisheye serial=SN00000115 mac=00:1A:2B:00:00:0F mode=static ip=192.168.0.25 port=80 onvif=only
name=Warehouse%202 model=OV-1080%20Box serial=SN00000116 mac=00:1A:2B:00:00:10 mode=static ip=192.168.0.26 port=80 status=500
name=Roof model=OV-7000%20Fisheye serial=SN00000117 mac=00:1A:2B:00:00:11 mode=static ip=192.168.0.27 port=8080 onvif=only
name=Corridor%203F model=OV-2100%20Dome serial=SN00000118 mac=00:1A:2B:00:00:12 mode=dhcp ip=192.168.0.28 port=80 snapshot=truncated
name=Canteen model=OV-3300%20Bullet serial=SN00000119 mac=00:1A:2B:00:00:13 mode=static ip=192.168.0.29 port=80 fw=3.0.4 fwdate=2022-11-02 auth=basic
name=Old%20Annex model=OV-1080%20Box serial=SN00000120 mac=00:1A:2B:00:00:14 mode=static ip=192.168.0.30 port=80 http=refuse
CAMERAS
}

down() {
  if [ -f "$state/camsim.pid" ]; then
    pid=$(cat "$state/camsim.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  ip netns del "$cam_ns" 2>/dev/null || true
  ip netns del "$pc_ns" 2>/dev/null || true
  rm -rf "$state"
}

up() {
  local cameras=""
  if [ "${1:-}" = --cameras ]; then
    [ -r "${2:-}" ] || { echo "lab.sh: --cameras takes a readable file of camera lines" >&2; exit 2; }
    cameras=$2
    shift 2
  fi
  [ -x "$camsim" ] || { echo "lab.sh: no simulator at $camsim (build first, or set ORVANDEL_CAMSIM)" >&2; exit 1; }
  if ip netns list | awk '{print $1}' | grep -qx -e "$pc_ns" -e "$cam_ns"; then
    echo "lab.sh: lab $name exists already (lab.sh down $name)" >&2
    exit 1
  fi
  mkdir -p "$state"
  trap 'down' ERR
  ip netns add "$pc_ns"
  ip netns add "$cam_ns"
  # Both ends are made inside the lab's namespaces, never in this machine's own.
  ip -n "$pc_ns" link add lab0 type veth peer name cams0 netns "$cam_ns"
  ip -n "$pc_ns" link set lo up
  ip -n "$pc_ns" addr add 192.168.0.100/24 dev lab0
  ip -n "$pc_ns" link set lab0 up
  ip -n "$cam_ns" link set lo up
  ip -n "$cam_ns" addr add 192.168.0.2/24 dev cams0
  ip -n "$cam_ns" link set cams0 up
  # Every address of the subnet but the PC's belongs to the camera namespace, so cameras can
  # sit at (and move to) any address without one interface address each.
  ip -n "$cam_ns" route add local 192.168.0.0/24 dev lo table local
  ip -n "$cam_ns" route add 192.168.0.100/32 dev cams0 table local
  # On the link each camera's address has the camera's own MAC: the simulator answers ARP on
  # cams0 (--link), and the namespace takes frames sent to any MAC as its own. It knows the
  # PC's MAC without asking and asks from its own address only: a request from a camera's
  # address would give the PC cams0's MAC for that camera.
  local cams_mac pc_mac
  cams_mac=$(ip -n "$cam_ns" -o link show dev cams0 | sed -n 's|.*link/ether \([0-9a-f:]*\).*|\1|p')
  pc_mac=$(ip -n "$pc_ns" -o link show dev lab0 | sed -n 's|.*link/ether \([0-9a-f:]*\).*|\1|p')
  ip -n "$cam_ns" link set cams0 promisc on
  ip netns exec "$cam_ns" nft "table netdev lab { chain in { type filter hook ingress device cams0 priority 0;
    meta pkttype other ether daddr set $cams_mac meta pkttype set host; }; }"
  ip -n "$cam_ns" neigh replace 192.168.0.100 lladdr "$pc_mac" dev cams0 nud permanent
  ip netns exec "$cam_ns" sh -c 'echo 2 > /proc/sys/net/ipv4/conf/cams0/arp_announce'
  if [ -n "$cameras" ]; then cp "$cameras" "$state/cameras.txt"; else write_cameras > "$state/cameras.txt"; fi
  ip netns exec "$cam_ns" setsid "$camsim" --file "$state/cameras.txt" --log "$state/camsim.log" --link cams0 "$@" \
    > "$state/camsim.out" 2>&1 < /dev/null 9>&- &
  echo $! > "$state/camsim.pid"
  for _ in $(seq 100); do
    grep -q '^ready' "$state/camsim.out" 2>/dev/null && break
    kill -0 "$(cat "$state/camsim.pid")" 2>/dev/null || { cat "$state/camsim.out" >&2; down; exit 1; }
    sleep 0.1
  done
  grep -q '^ready' "$state/camsim.out" || { echo "lab.sh: the simulator did not start" >&2; down; exit 1; }
  trap - ERR
  echo "lab $name is up: PC 192.168.0.100 in $pc_ns, $(grep -c '^name=' "$state/cameras.txt") cameras in $cam_ns (log: $state/camsim.log)"
  echo "run: scripts/lab.sh exec $name build/tools/cli/orvandel-cli discover; remove it: scripts/lab.sh down $name"
}

# The variables of the desktop session that COMMAND keeps when it runs as the user.
session_vars=(DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS LANG LANGUAGE LC_ALL
              TERM ORVANDEL_USER ORVANDEL_PASSWORD QT_QPA_PLATFORM ORVANDEL_STATE_DIR)

run_in_pc() {
  [ $# -ge 1 ] || usage
  ip netns list | awk '{print $1}' | grep -qx "$pc_ns" || { echo "lab.sh: no lab $name (lab.sh up $name)" >&2; exit 1; }
  # What the programs remember between runs (the schemes the simulated cameras took, pinned
  # keys, the change log) stays with the lab, shared by the programs run in it, and goes
  # with it: the user's own state never holds the simulated cameras.
  export ORVANDEL_STATE_DIR="$state/state"
  mkdir -p "$ORVANDEL_STATE_DIR"
  chmod 700 "$ORVANDEL_STATE_DIR"
  if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    local entry uid gid runtime
    entry=$(getent passwd "$SUDO_USER") || { echo "lab.sh: no user $SUDO_USER" >&2; exit 1; }
    IFS=: read -r _ _ uid gid _ _ _ <<< "$entry"
    chown "$uid:$gid" "$ORVANDEL_STATE_DIR"
    # The user's runtime folder holds the session bus; a root login's is not the user's.
    runtime=${XDG_RUNTIME_DIR:-/run/user/$uid}
    [ -d "$runtime" ] && [ "$(stat -c %u "$runtime")" = "$uid" ] || runtime=""
    XDG_RUNTIME_DIR=$runtime
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -n "$runtime" ] && [ -S "$runtime/bus" ]; then
      DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
    fi
    local keep=() var
    for var in "${session_vars[@]}"; do
      [ -n "${!var:-}" ] && keep+=("$var=${!var}")
    done
    # setpriv (util-linux) drops to the user inside the namespace; --reset-env gives the
    # user's HOME, USER, LOGNAME and SHELL, and the session is put back on top of that.
    exec ip netns exec "$pc_ns" setpriv --reuid="$uid" --regid="$gid" --init-groups --reset-env env "${keep[@]}" "$@"
  fi
  exec ip netns exec "$pc_ns" "$@"
}

# Processes that joined a lab: one file each, named by PID and holding its start time, so that
# a PID the system has since given to another process does not count.
users_dir() { echo "/run/orvandel-lab/$name.users"; }
start_time() { awk '{print $22}' "/proc/$1/stat" 2> /dev/null; }
live_users() {
  local f pid
  for f in "$(users_dir)"/*; do
    [ -f "$f" ] || continue
    pid=$(basename "$f")
    if [ -n "$(start_time "$pid")" ] && [ "$(start_time "$pid")" = "$(cat "$f")" ]; then echo "$pid"; else rm -f "$f"; fi
  done
}
lab_runs() {
  ip netns list | awk '{print $1}' | grep -qx "$pc_ns" &&
    [ -f "$state/camsim.pid" ] && kill -0 "$(cat "$state/camsim.pid")" 2> /dev/null
}
with_lock() {
  mkdir -p /run/orvandel-lab
  exec 9> "/run/orvandel-lab/$name.lock"
  flock -w 120 9 || { echo "lab.sh: lab $name is busy" >&2; exit 1; }
}

join() {
  local pid=${1:-}
  shift || true
  case "$pid" in ''|*[!0-9]*) echo "lab.sh: join takes the PID of the process that uses the lab" >&2; exit 2 ;; esac
  [ -n "$(start_time "$pid")" ] || { echo "lab.sh: no process $pid" >&2; exit 2; }
  with_lock
  if lab_runs; then
    echo "lab $name runs already: sharing it (it stays up while any of its users runs)"
  elif ip netns list | awk '{print $1}' | grep -qx -e "$pc_ns" -e "$cam_ns"; then
    echo "lab.sh: lab $name exists but its simulator is not running; it is left as it is (lab.sh down $name removes it)" >&2
    exit 1
  else
    ( up "$@" )
    touch "$state/made-by-join"
  fi
  mkdir -p "$(users_dir)"
  start_time "$pid" > "$(users_dir)/$pid"
}

leave() {
  local pid=${1:-}
  case "$pid" in ''|*[!0-9]*) echo "lab.sh: leave takes the PID given to join" >&2; exit 2 ;; esac
  with_lock
  rm -f "$(users_dir)/$pid"
  local others
  others=$(live_users | tr '\n' ' ')
  if [ -n "$others" ]; then
    echo "lab $name stays up: still used by process ${others% }"
  elif [ -f "$state/made-by-join" ]; then
    down
    rmdir "$(users_dir)" 2> /dev/null || true
    echo "lab $name removed"
  fi
}

case "$action" in
  cameras) write_cameras ;;
  up) up "$@" ;;
  exec) run_in_pc "$@" ;;
  down) down; rm -rf "$(users_dir)" ;;
  join) join "$@" ;;
  leave) leave "$@" ;;
  *) usage ;;
esac
