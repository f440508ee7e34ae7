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
"${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null ||
  { "${run[@]}" apt-get update </dev/null && "${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null; }
