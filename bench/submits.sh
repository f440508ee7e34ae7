#!/usr/bin/env bash
# Durable score submits at CONNECTIONS (default 1000) keep-alive connections, on loopback: stored
# submits per second, p50 and p99 of the answers, on SQLite and on a throwaway PostgreSQL, the two
# in turn ROUNDS times so that each pair runs under the same conditions; and the CPU seconds that
# the service and the PostgreSQL server spent per 10,000 stored (steadier than the rates on a
# shared machine). Goal: at least 3,000 stored/s with p99 under 50 ms, PostgreSQL at least as
# fast as SQLite.
# Usage: bench/submits.sh [SERVICE_BINARY...]   (several: each measured in turn, say a build of
#   the previous commit)
#   env: ROUNDS (3), CONNECTIONS (1000), SECONDS_EACH (10), SERVICE_THREADS (16), DB_POOL (64),
#        DATABASES ("sqlite postgresql")
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-1000}
seconds=${SECONDS_EACH:-10}
service_threads=${SERVICE_THREADS:-16}
db_pool=${DB_POOL:-64}
databases=${DATABASES:-sqlite postgresql}
BENCH=submits source bench/service-common.sh "$@"
case " $databases " in *" postgresql "*) start_postgres ;; esac

# Clock ticks of user and system time: of one process, and of the PostgreSQL server (its
# postmaster with the children it reaped, and those alive).
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
server_ticks() {
  local postmaster total child
  [ -f "$work/postgres/cluster" ] || { echo 0; return; }
  postmaster=$(head -1 "$(cat "$work/postgres/cluster")/data/postmaster.pid")
  total=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$postmaster/stat")
  for child in $(pgrep -P "$postmaster"); do
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$child/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
hz=$(getconf CLK_TCK)

echo "$connections submit connections, ${seconds}s each, $service_threads loops, --db-pool $db_pool, $(nproc) cores"
printf '%-56s %-10s %9s %8s %8s %10s %10s\n' service database "stored/s" "p50 ms" "p99 ms" "svc cpu" "pg cpu"
for round in $(seq 1 "$rounds"); do
  for service in "${services[@]}"; do
    for database in $databases; do
      dir="$work/r$round-$database-$RANDOM"
      args=()
      if [ "$database" = postgresql ]; then
        url=$(cat "$work/postgres/url")
        psql -q "$url" -c 'DROP SCHEMA public CASCADE; CREATE SCHEMA public;' >/dev/null 2>&1
        args=(--database "$url")
      fi
      # The load tool connects from one address: no per-address limit.
      "$service" serve $(ranking_all "$service") --data-dir "$dir" --plain-http --threads "$service_threads" \
        --per-address-limit 0 --db-pool "$db_pool" "${args[@]}" >"$dir.log" 2>&1 &
      pid=$!
      for _ in $(seq 1 1000); do [ -f "$dir/client.json" ] && break; sleep 0.01; done
      [ -f "$dir/client.json" ] || { echo "the service did not start: $(cat "$dir.log")" >&2; exit 1; }
      s0=$(ticks "$pid")
      p0=$(server_ticks)
      # A failed submit is shown below the row rather than ending the bench.
      "$load" --client "$dir/client.json" --connections "$connections" --seconds "$seconds" \
        >"$work/load.out" 2>"$work/load.err" || true
      s1=$(ticks "$pid")
      p1=$(server_ticks)
      kill "$pid"
      wait "$pid" 2>/dev/null || true
      pid=
      stored=$(sed -n 's/.* stored \([0-9]*\) .*/\1/p' "$work/load.out")
      rate=$(sed -n 's/.*stored\/s \([0-9]*\).*/\1/p' "$work/load.out")
      p50=$(sed -n 's/.*p50 ms \([0-9.]*\).*/\1/p' "$work/load.out")
      p99=$(sed -n 's/.*p99 ms \([0-9.]*\).*/\1/p' "$work/load.out")
      per10k() { awk -v t="$1" -v n="$stored" -v hz="$hz" 'BEGIN { printf "%.2f s", n ? t / hz / n * 10000 : 0 }'; }
      pgcpu=-
      [ "$database" = postgresql ] && pgcpu=$(per10k $((p1 - p0)))
      printf '%-56s %-10s %9s %8s %8s %10s %10s\n' "$service" "$database" "$rate" "$p50" "$p99" \
        "$(per10k $((s1 - s0)))" "$pgcpu"
      grep -q "failed 0  stored/s" "$work/load.out" && grep -q "other 0 " "$work/load.out" ||
        echo "  $(cat "$work/load.out" "$work/load.err")"
    done
  done
done
echo "machine load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
