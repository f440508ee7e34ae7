#!/usr/bin/env bash
# The browser build's benchmarks in headless Chromium (Debian's), each against its goal:
#   navigation to a usable menu, first visit over loopback (under 1.5 s);
#   the duel's frames under 4x CPU throttling for 60 s (steady frame CPU time under 8 ms, no
#   frame over 16.7 ms after the first).
# Usage: bench/web.sh [build/web] [navigation runs] [duel seconds]
# Builds nothing: run scripts/web.sh first. PROFILE=file.cpuprofile profiles the duel.
# Exits non-zero when a goal is missed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
web=$(realpath "${1:-$root/build/web}")
runs=${2:-5}
seconds=${3:-60}
[ -f "$web/game.wasm" ] || { echo "error: no web build in $web (scripts/web.sh)" >&2; exit 2; }
status=0
echo "== navigation"
node "$here/web/navigation.mjs" "$web" "$runs" || status=1
echo "== duel frames"
node "$here/web/frames.mjs" "$web" "$seconds" 4 || status=1
exit $status
