#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR and compares the files with the expected list.
#   check-install.sh BUILD_DIR EXPECTED_LIST
set -euo pipefail
build=$1
expected=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr > /dev/null
diff -u <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$expected" | sort) \
        <(cd "$root" && find . -type f -o -type l | sed 's/^\.//' | sort)
for program in orvandel-cli orvandel; do
  [ -x "$root/usr/bin/$program" ] || { echo "$program is not executable" >&2; exit 1; }
done
"$root/usr/bin/orvandel-cli" --help > /dev/null
echo "installed files match $expected"
