#!/usr/bin/env bash
# Crash safety of the score submits: ROUNDS times (default 100), start tsubaro-service, send a
# burst of score submits on 8 keep-alive connections and kill -9 the service in the middle of it.
# After each kill, every submit the service had answered "success" must be in the database (each
# tag's stored best at least its best acknowledged score), and SQLite's integrity_check says ok.
# Usage: tools/service/kill_test.sh [ROUNDS] [sqlite|postgresql|both]   (build/release first)
set -euo pipefail
# Scores without a recording count at once only under --ranking all (older builds have no
# such option and count every score at once).
ranking_all() { "$1" serve --help 2>&1 | grep -q -- '--ranking' && echo "--ranking all"; }
cd "$(dirname "$0")/../.."
rounds=${1:-100}
which=${2:-both}
build=${BUILD:-build/release}
service=$build/service/tsubaro-service
load=$build/service/tsubaro-service-load
[ -x "$service" ] && [ -x "$load" ] || { echo "build first: cmake --build --preset release" >&2; exit 1; }

work=$(mktemp -d /tmp/tsubaro-kill.XXXXXX)
pgstate=$work/postgres
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
  scripts/test-postgres.sh stop "$pgstate" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Each tag's stored best, "TAG SCORE" lines, from the admin's CSV export.
stored() {
  "$service" admin --data-dir "$1" "${@:2}" export-ranking |
    awk -F'","' 'NR > 1 { print $5, $4 }'
}

run() {
  local backend=$1 dir=$work/$1 db=() acked=0 lost=0 broken=0 killed_mid=0
  mkdir -p "$dir"
  if [ "$backend" = postgresql ]; then
    scripts/test-postgres.sh start "$pgstate" >/dev/null
    db=(--database "$(cat "$pgstate/url")")
  fi
  for round in $(seq 1 "$rounds"); do
    rm -f "$dir/client.json"
    "$service" serve $(ranking_all "$service") --data-dir "$dir" --plain-http "${db[@]}" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 500); do [ -f "$dir/client.json" ] && break; sleep 0.01; done
    [ -f "$dir/client.json" ] || { echo "round $round: the service did not start" >&2; exit 1; }
    "$load" --client "$dir/client.json" --connections 8 --seconds 5 --until-failure \
      --acknowledged "$dir/acked" >"$dir/load.out" 2>&1 &
    local loader=$!
    # Kill somewhere in the burst, never at the same point twice in a row.
    sleep "0.$((RANDOM % 6 + 2))"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    wait "$loader" || true
    grep -q "failed [1-9]" "$dir/load.out" && killed_mid=$((killed_mid + 1))
    stored "$dir" "${db[@]}" >"$dir/stored"
    while read -r tag best; do
      acked=$((acked + best))
      have=$(awk -v t="$tag" '$1 == t { print $2 }' "$dir/stored")
      if [ -z "$have" ] || [ "$have" -lt "$best" ]; then
        lost=$((lost + 1))
        echo "round $round: $tag acknowledged $best, stored ${have:-nothing}" >&2
      fi
    done <"$dir/acked"
    if [ "$backend" = sqlite ]; then
      check=$(sqlite3 "$dir/service.db" "PRAGMA integrity_check")
      [ "$check" = ok ] || { broken=$((broken + 1)); echo "round $round: $check" >&2; }
    fi
  done
  printf '%-10s rounds %d  killed mid-burst %d  acknowledged submits %d  lost %d  integrity failures %s\n' \
    "$backend" "$rounds" "$killed_mid" "$acked" "$lost" \
    "$([ "$backend" = sqlite ] && echo "$broken" || echo "n/a")"
  [ "$lost" -eq 0 ] && [ "$broken" -eq 0 ]
}

status=0
case $which in
  sqlite) run sqlite || status=1 ;;
  postgresql) run postgresql || status=1 ;;
  both) run sqlite || status=1; run postgresql || status=1 ;;
  *) echo "usage: $0 [ROUNDS] [sqlite|postgresql|both]" >&2; exit 2 ;;
esac
exit $status
