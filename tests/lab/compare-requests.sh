#!/usr/bin/env bash
# The HTTP requests of two builds of the CLI, side by side: runs the same CLI operations with
# each against the same simulated cameras (every authentication the cameras know, both
# protocols) and compares what the simulator received, camera by camera, with the random
# parts masked (the source ports, and the bodies of the SOAP requests, whose UsernameToken
# carries a nonce and a time). The simulator already logs an Authorization field as its
# scheme, algorithm and verdict only, so Digest nonces never reach the comparison. Every
# camera speaks one protocol only: one that speaks both meets the vendor query and the
# ONVIF one at once, in either order, and the order decides what the second one carries.
#   compare-requests.sh CAMSIM CLI_A CLI_B [WORKDIR]
# Exit 0 when both builds sent the same requests. Needs root (network namespaces); run it
# inside `unshare --net`.
set -euo pipefail
camsim=$1
cli_a=$2
cli_b=$3
work=${4:-$(mktemp -d)}
repo=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root for network namespaces"; exit 77; }
name="${ORVANDEL_LAB_PREFIX:-orvt$$}-wire"
trap '"$repo/scripts/lab.sh" down "$name" > /dev/null 2>&1 || true' EXIT
mkdir -p "$work"

common="mask=255.255.255.0 gw=192.168.0.1"
cat > "$work/cameras.txt" << CAMERAS
name=Basic serial=W01 mac=02:00:00:00:01:01 mode=static ip=192.168.0.11 port=80 $common
name=Md5Qop serial=W02 mac=02:00:00:00:01:02 mode=static ip=192.168.0.12 port=80 auth=digest algorithm=MD5 qop=auth $common
name=Sha256NoQop serial=W03 mac=02:00:00:00:01:03 mode=static ip=192.168.0.13 port=80 auth=digest algorithm=SHA-256 qop=none $common
name=Md5SessStale serial=W04 mac=02:00:00:00:01:04 mode=static ip=192.168.0.14 port=80 auth=digest algorithm=MD5-sess qop=auth nonce-uses=2 $common
name=Sha256SessStale serial=W05 mac=02:00:00:00:01:05 mode=static ip=192.168.0.15 port=8080 auth=digest algorithm=SHA-256-sess qop=auth nonce-uses=1 $common
name=Both serial=W06 mac=02:00:00:00:01:06 mode=static ip=192.168.0.16 port=80 auth=both algorithm=MD5,SHA-256 qop=auth challenge=one-line $common
name=WrongBasic serial=W07 mac=02:00:00:00:01:07 mode=static ip=192.168.0.17 port=80 user=other password=other $common
name=WrongDigest serial=W08 mac=02:00:00:00:01:08 mode=static ip=192.168.0.18 port=80 auth=digest algorithm=SHA-256 qop=auth user=other password=other $common
name=OnvifOpen serial=W09 mac=02:00:00:00:01:09 mode=static ip=192.168.0.19 port=80 onvif=only $common
name=OnvifDigest serial=W10 mac=02:00:00:00:01:0A mode=static ip=192.168.0.20 port=80 onvif=only onvif_http=auth auth=digest algorithm=SHA-256 qop=auth nonce-uses=3 $common
name=OnvifBasic serial=W11 mac=02:00:00:00:01:0B mode=static ip=192.168.0.21 port=80 onvif=only onvif_http=auth auth=basic $common
name=OnvifMd5 serial=W12 mac=02:00:00:00:01:0C mode=static ip=192.168.0.22 port=8080 onvif=only onvif_http=auth auth=digest algorithm=MD5 qop=none $common
name=OnvifWrong serial=W13 mac=02:00:00:00:01:0D mode=static ip=192.168.0.23 port=80 onvif=only onvif_http=auth auth=digest algorithm=MD5-sess qop=auth user=other password=other $common
CAMERAS
head -c 20000 /dev/urandom > "$work/firmware.bin"

# One run: a fresh lab, the operations one after the other, the simulator's request lines.
run() {
  local cli=$1 out=$2
  "$repo/scripts/lab.sh" down "$name" > /dev/null 2>&1 || true
  ORVANDEL_CAMSIM=$camsim "$repo/scripts/lab.sh" up "$name" --cameras "$work/cameras.txt" > /dev/null
  local step
  for step in "discover --full" "discover --full --protocol broadcast" "discover --full --protocol onvif" \
              "discover --full --range 192.168.0.10-192.168.0.24:80,8080" \
              "http /cgi-bin/wire.cgi?x=1 --select all --yes" "reboot --select all --yes" \
              "firmware $work/firmware.bin --select all --yes" "set-ip --dhcp --select all --yes" \
              "reset --select all --yes" "discover --full"; do
    # shellcheck disable=SC2086
    ip netns exec "$name-pc" "$cli" $step > /dev/null 2>&1 || true
    echo "step $step" >> "$out.steps"
    grep -c '^http ' "/run/orvandel-lab/$name/camsim.log" >> "$out.steps" || true
  done
  # Per camera, in its order; the source port and the SOAP bodies' sums masked.
  grep '^http camera=' "/run/orvandel-lab/$name/camsim.log" |
    sed -E -e 's/ from=[0-9.]+:[0-9]+//' \
      -e '/method=POST target=\/onvif\/device_service /s/ fnv=[0-9a-f]+/ fnv=MASKED/' |
    awk '{ split($2, c, "="); print c[2] "\t" NR "\t" $0 }' | sort -t $'\t' -k1,1 -k2,2n | cut -f1,3 > "$out"
  "$repo/scripts/lab.sh" down "$name" > /dev/null
}

rm -f "$work"/a.* "$work"/b.*
run "$cli_a" "$work/a.requests"
run "$cli_b" "$work/b.requests"
echo "requests: $(wc -l < "$work/a.requests") (A), $(wc -l < "$work/b.requests") (B)"
if diff -u "$work/a.requests" "$work/b.requests" > "$work/diff.txt"; then
  echo "the same requests, byte for byte up to the masked parts"
else
  echo "the requests differ ($work/diff.txt):"
  head -60 "$work/diff.txt"
  exit 1
fi
