#!/usr/bin/env bash
# Builds the Debian package the way a user does (scripts/package.sh) and checks it:
# lintian finds no error, the contents are the expected ones, the desktop entry and the
# AppStream metadata validate, and after an installation into a scratch root the man pages,
# the desktop entry, the icon and the bash completion are where man, the desktop and bash
# look for them.
#   check-package.sh SOURCE_DIR BUILD_DIR VERSION
# BUILD_DIR keeps the package's Release build between runs; VERSION is the project's.
set -euo pipefail
src=$1
build=$2
version=$3
expected=$src/tests/install/expected-files.txt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "== building the package"
ORVANDEL_JOBS=${ORVANDEL_JOBS:-2} "$src/scripts/package.sh" "$scratch/out" "$build" > "$scratch/package.log" 2>&1 || {
  tail -n 40 "$scratch/package.log"
  echo "FAIL: scripts/package.sh"
  exit 1
}
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one package, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "orvandel_${version}-1_${arch}.deb" ] || fail "package file name $(basename "$deb")"

echo "== control"
dpkg-deb -f "$deb" > "$scratch/control"
cat "$scratch/control"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvandel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "${version}-1" ] || fail "Version: $(field Version), not ${version}-1"
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libqt6svg6; do
  grep -q "\b$lib\b" <<< "$depends" || fail "Depends lacks $lib (computed from the binaries): $depends"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

echo "== lintian"
# Errors fail the check; every warning is printed (README.md, "Building and checking the package", explains them).
lintian --fail-on error --display-level ">=warning" --tag-display-limit 0 "$deb" | tee "$scratch/lintian" ||
  fail "lintian reports errors"
echo "lintian: $(grep -c '^E:' "$scratch/lintian" || true) error(s), $(grep -c '^W:' "$scratch/lintian" || true) warning(s)"

echo "== contents"
# Every file and link of the package (directories aside), and nothing else: the same list
# as `cmake --install` puts under /usr.
dpkg-deb -c "$deb" > "$scratch/contents"
diff -u <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$expected" | sort) \
        <(awk '$1 !~ /^d/ { print substr($6, 2) }' "$scratch/contents" | sort) || fail "package contents differ from $expected"
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 } END { exit bad }' "$scratch/contents" ||
  failures=$((failures + 1))
awk '$6 ~ /^\.\/usr\/bin\/./ && $1 != "-rwxr-xr-x" { print "FAIL: mode of " $6 ": " $1; bad = 1 }
     $6 !~ /^\.\/usr\/bin\// && $1 ~ /^-/ && $1 != "-rw-r--r--" { print "FAIL: mode of " $6 ": " $1; bad = 1 }
     END { exit bad }' "$scratch/contents" || failures=$((failures + 1))

echo "== installation into a scratch root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The maintainer scripts run outside the scratch root with DPKG_ROOT set, which they
# honour by leaving the running system's settings alone. The dependencies are this
# machine's, not the scratch root's. Every file is unpacked, even where this machine's dpkg
# configuration leaves out documentation (container images).
dpkg --root="$root" --log=/dev/null --path-include='*' --force-depends --force-script-chrootless --force-not-root -i "$deb" \
  > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i into the scratch root"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' orvandel)" = "install ok installed" ] ||
  fail "orvandel is not installed in the scratch root"
usr=$root/usr
id=org.orvandel.Orvandel

desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the AppStream launchable is not $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "the desktop entry's icon is '$icon', not $id"
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon in hicolor/scalable/apps"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$usr/bin/$exec_program" ] || fail "the desktop entry starts $exec_program, which is not in /usr/bin"
grep -q "setDesktopFileName(QStringLiteral(\"$id\"))" "$src/src/app/COrvandelApp.cpp" ||
  fail "the application does not name itself $id (setDesktopFileName)"

# The version the window's title shows is the one built into the executable.
objcopy --dump-section .orvandel_version="$scratch/version-block" "$usr/bin/orvandel" "$scratch/orvandel.copy" ||
  fail "no version block in the installed orvandel"
grep -aq "FileVersion.*$version" "$scratch/version-block" || fail "the installed orvandel does not carry version $version"

echo "== man pages"
for page in orvandel orvandel-cli; do
  file=$usr/share/man/man1/$page.1.gz
  [ "$(man -M "$usr/share/man" -w "$page" 2>/dev/null)" = "$file" ] || fail "man does not find $page in the scratch root"
  gzip -t "$file" || fail "$file is not gzip"
  # gzip -9n: no file name (flag 0x08) and no time stamp in the header.
  read -r -a header < <(od -An -tu1 -N8 "$file")
  { [ $((header[3] & 8)) -eq 0 ] && [ "${header[4]}${header[5]}${header[6]}${header[7]}" = 0000 ]; } ||
    fail "$file keeps a name or a time stamp (gzip -n)"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 > "$scratch/$page.txt") || fail "man -l $file"
  [ -z "$warnings" ] || fail "man -l $file warns: $warnings"
  grep -q "^NAME" "$scratch/$page.txt" || fail "$page renders without a NAME section"
  for section in SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES "SEE ALSO"; do
    grep -q "^$section" "$scratch/$page.txt" || fail "$page has no $section section"
  done
  grep -q "$version" "$scratch/$page.txt" || fail "$page does not name version $version"
done

echo "== the command line's usage, man page and completion agree"
completion=$usr/share/bash-completion/completions/orvandel-cli
[ -f "$completion" ] || fail "no completion where bash-completion loads it on demand"
help=$("$usr/bin/orvandel-cli" --help)
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _orvandel_cli
  echo "${COMPREPLY[*]}"
}
# shellcheck source=/dev/null
source "$completion"
commands=$(completions orvandel-cli "")
all_options=$(for c in $commands; do completions orvandel-cli "$c" "-"; done | tr ' ' '\n' | sort -u)
# The commands: the words of the usage text that the program takes as a command (a wrong
# option is then a usage error of that command, found before anything is sent).
found=()
for word in $(grep -oE '\b[a-z][a-z-]+\b' <<< "$help" | sort -u); do
  "$usr/bin/orvandel-cli" "$word" --no-such-option < /dev/null > /dev/null 2> "$scratch/stderr" || true
  grep -qi "unknown command" "$scratch/stderr" && continue
  found+=("$word")
  grep -q "^       $word" "$scratch/orvandel-cli.txt" || fail "orvandel-cli(1) does not document the command $word"
  grep -qw -- "$word" <<< "$commands" || fail "the completion does not offer the command $word"
done
[ ${#found[@]} -ge 5 ] || fail "only ${#found[@]} commands found in the usage text: ${found[*]}"
documented() { grep -q -- "$1" "$scratch/orvandel-cli.txt" || fail "orvandel-cli(1) does not document $1"; }
options=$(grep -oE -- '--[a-z][a-z-]*' <<< "$help" | sort -u)
echo "commands: ${found[*]}; options:" $options
for option in $options; do
  documented "$option"
  # --help and --version stand alone, before any command.
  grep -qx -- "$option" <<< "$all_options" || [ "$option" = --help ] || [ "$option" = --version ] ||
    fail "the completion does not offer $option"
done
# A command's own usage, where the program has one: its options, offered after the command.
for command in "${found[@]}"; do
  usage=$("$usr/bin/orvandel-cli" "$command" --help < /dev/null 2> /dev/null) || continue
  offered=$(completions orvandel-cli "$command" "-")
  # Its options, not the exit statuses that every usage ends with (they name --select).
  for option in $(sed '/^Exit status:/,$d' <<< "$usage" | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    documented "$option"
    grep -qw -- "$option" <<< "$offered" || fail "the completion does not offer $option after $command"
  done
done
# Every exit status the usage names has its entry in the man page.
for status in $(sed -n '/^Exit status:/,/^$/p' <<< "$help" | grep -oE '^ +[0-9]+' || true); do
  sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$scratch/orvandel-cli.txt" | grep -qE "^ +$status\b" ||
    fail "orvandel-cli(1) does not document exit status $status"
done
[ "$(completions orvandel-cli reboot --select "")" = all ] || fail "--select does not complete to all"

echo "== receive buffer"
conf=$root/usr/lib/sysctl.d/60-orvandel.conf
engine=$(sed -n 's/.*kReceiveBufferBytes = \([0-9* ]*\);.*/\1/p' "$src/src/discovery/DiscoveryEngine.h")
[ -n "$engine" ] || fail "kReceiveBufferBytes not found in DiscoveryEngine.h"
value=$(sed -n 's/^net\.core\.rmem_max *= *//p' "$conf")
[ -n "$engine" ] && [ "$value" = "$((engine))" ] || fail "$conf sets rmem_max to '$value', the discovery asks for $((engine))"
thresh=$(sed -n 's/^net\.ipv4\.neigh\.default\.gc_thresh3 *= *//p' "$conf")
[ "${thresh:-0}" -gt 1024 ] 2>/dev/null || fail "$conf does not raise gc_thresh3 above the kernel's 1024 ('$thresh')"

echo "== removal"
dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-not-root --purge orvandel > "$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; fail "dpkg --purge in the scratch root"; }
left=$(cd "$root" && find . -path ./var -prune -o \( -type f -o -type l \) -print)
[ -z "$left" ] || fail "files left after --purge: $left"

if [ "$failures" -gt 0 ]; then
  echo "$failures problem(s)"
  exit 1
fi
echo "package $(basename "$deb") checked"
