#!/usr/bin/env bash
# Installs whatever Debian packages from scripts/packages.txt are missing. Idempotent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in $list "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  run=(sudo -n)
else
  echo "error: these packages are missing and I can't install them (not root, and sudo needs a password): ${missing[*]}" >&2
  echo "       install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# A new machine may never have fetched the package lists: fetch them first when apt has no
# candidate for a package; lists that are merely stale show up as a failed download instead.
unknown=()
for p in "${missing[@]}"; do
  candidate=$(apt-cache policy "$p" 2>/dev/null | awk '/Candidate:/ { print $2 }')
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ] || unknown+=("$p")
done
updated=0
if [ ${#unknown[@]} -gt 0 ]; then
  echo "apt has no candidate for ${unknown[*]}: updating the package lists"
  "${run[@]}" apt-get update </dev/null
  updated=1
fi
"${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null && exit 0
[ $updated -eq 0 ] || exit 1
"${run[@]}" apt-get update </dev/null
"${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
