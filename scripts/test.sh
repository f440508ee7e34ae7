#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh [preset]   the native suite of the preset (default debug); with debug or
#                              asan, also the browser build and its tests in headless Chromium,
#                              served by that preset's service and replayed by its game
# TSUBARO_WEB=0 leaves the browser stage out, TSUBARO_WEB=only runs nothing else (it needs the
# preset's game and service built). The stage's tests drive Chromium through a DevTools client of
# their own (tests/web/cdp.mjs): node and Chromium from Debian, nothing from npm.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
preset=${1:-debug}
case $preset in debug | asan) web=${TSUBARO_WEB:-1} ;; *) web=${TSUBARO_WEB:-0} ;; esac
log() { printf '[test %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

if [ "$web" != only ]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
fi
[ "$web" != 0 ] || exit 0

# The browser build, served by this preset's tsubaro-service and replayed by its game.
t0=$(date +%s)
log "web stage: the browser build"
scripts/web.sh
game=build/$preset/app/tsubaro
service=build/$preset/service/tsubaro-service
log "web stage: the browser tests"
node tests/web/play.mjs build/web build/web-test "$service" "$game"
node tests/web/trace.mjs build/web "$game" 1,2,3,4,5 20 "$service"
node tests/web/panels.mjs build/web build/web-test
scripts/web.sh tables
log "web stage took $(($(date +%s) - t0)) s"
