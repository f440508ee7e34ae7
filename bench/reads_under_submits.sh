#!/usr/bin/env bash
# Ranking reads while scores are submitted, on loopback: wrk's reads per second and p99 alone,
# then again while tsubaro-service-load submits on SUBMIT_CONNECTIONS connections, same service,
# same full ranking (100 seeded tags). Goal: reads under submits >= 0.8 x alone, p99 < 10 ms.
# Usage: bench/reads_under_submits.sh [SERVICE_BINARY...]
#   Several binaries (say a build of the previous commit) are measured in turn, ROUNDS times,
#   so that each comparison runs under the same conditions.
#   env: ROUNDS (3), CONNECTIONS (1000), SECONDS_EACH (10), WRK_THREADS (4),
#        SERVICE_THREADS (16), SUBMIT_CONNECTIONS (64), DATABASE (sqlite | postgresql)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-1000}
seconds=${SECONDS_EACH:-10}
wrk_threads=${WRK_THREADS:-4}
service_threads=${SERVICE_THREADS:-16}
submit_connections=${SUBMIT_CONNECTIONS:-64}
database=${DATABASE:-sqlite}
BENCH=rus source bench/service-common.sh "$@"
if [ "$database" = postgresql ]; then start_postgres; fi

serve() {  # serve BINARY DIR: starts it on a fresh database, waits for its client.json
  local args=()
  if [ "$database" = postgresql ]; then
    psql -q "$(cat "$work/postgres/url")" -c 'DROP SCHEMA public CASCADE; CREATE SCHEMA public;' \
      >/dev/null 2>&1
    args=(--database "$(cat "$work/postgres/url")")
  fi
  # wrk and the load tool connect from one address: no per-address limit.
  "$1" serve $(ranking_all "$1") --data-dir "$2" --plain-http --threads "$service_threads" --per-address-limit 0 \
    "${args[@]}" \
    >"$2.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 1000); do [ -f "$2/client.json" ] && return 0; sleep 0.01; done
  echo "the service did not start: $(cat "$2.log")" >&2
  exit 1
}

reads() {  # reads URL: "REQ/S P99_MS ERRORS"
  wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency "$1" >"$work/wrk.out" 2>&1
  local rps p99 errors
  rps=$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk.out")
  p99=$(awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
        f = (u == "us") ? 0.001 : (u == "s") ? 1000 : 1; printf "%.2f", v * f }' "$work/wrk.out")
  errors=$(awk '/Socket errors|Non-2xx/ { $1 = $1; print }' "$work/wrk.out" | paste -sd' ')
  echo "$rps $p99 ${errors:-none}"
}

echo "$database, $connections read connections (wrk -t$wrk_threads), $submit_connections submit connections, ${seconds}s each, $service_threads loops"
printf '%-44s %10s %8s %10s %8s %6s %9s\n' service "alone/s" "p99 ms" "w/subm/s" "p99 ms" ratio "stored/s"
for round in $(seq 1 "$rounds"); do
  for service in "${services[@]}"; do
    dir="$work/r$round-$(basename "$(dirname "$service")")-$RANDOM"
    serve "$service" "$dir"
    "$load" --client "$dir/client.json" --connections 100 --seconds 1 >/dev/null
    url="$(sed -n 's/.*"url_root": *"\([^"]*\)".*/\1/p' "$dir/client.json")get_ranking.php"
    read -r alone_rps alone_p99 alone_err < <(reads "$url")
    # The submits run a second longer on each side, so that the reads see them all along.
    "$load" --client "$dir/client.json" --connections "$submit_connections" \
      --seconds "$((seconds + 2))" >"$work/load.out" &
    load_pid=$!
    sleep 1
    read -r both_rps both_p99 both_err < <(reads "$url")
    wait "$load_pid"
    stored=$(sed -n 's/.*stored\/s \([0-9]*\).*/\1/p' "$work/load.out")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    ratio=$(awk -v a="$alone_rps" -v b="$both_rps" 'BEGIN { printf "%.2f", b / a }')
    printf '%-44s %10s %8s %10s %8s %6s %9s\n' "$service" "$alone_rps" "$alone_p99" "$both_rps" \
      "$both_p99" "$ratio" "$stored"
    [ "$alone_err$both_err" = nonenone ] || echo "  errors: alone $alone_err; with submits $both_err"
  done
done
