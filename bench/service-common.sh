# What the submit and read benches share, sourced from the project's root with their arguments:
# the release service and load tool built, the services to measure in `services` (the
# arguments, or this build's), files enough for the connections, and a work folder `work`
# removed at the end, with the service last started (`pid`) and the throwaway PostgreSQL
# (`start_postgres`). BENCH names the work folder.

# Scores without a recording count at once only under --ranking all (older builds have no
# such option and count every score at once).
ranking_all() { "$1" serve --help 2>&1 | grep -q -- '--ranking' && echo "--ranking all"; }

cmake --preset release >/dev/null
cmake --build --preset release -j4 --target tsubaro-service tsubaro-service-load >/dev/null
load=build/release/service/tsubaro-service-load
services=("$@")
[ ${#services[@]} -gt 0 ] || services=(build/release/service/tsubaro-service)
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

work=$(mktemp -d "/tmp/tsubaro-$BENCH.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  wait 2>/dev/null || true
  scripts/test-postgres.sh stop "$work/postgres" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
start_postgres() { scripts/test-postgres.sh start "$work/postgres" >/dev/null; }
