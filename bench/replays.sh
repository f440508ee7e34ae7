#!/usr/bin/env bash
# Figures of the replayed ranking, on a release build:
#  - CPU time to verify a five-minute run, and verifications per second on one core, for that
#    run and a short one: each in a process of its own (tsubaro --verify-run) and one after
#    another in one process (tsubaro --verify-runs, as the service's workers keep it);
#  - upload-to-ranking time (p50, p99: from the upload's arrival to its replay's verdict, as the
#    database has them) at RATE uploads per second for SECONDS_EACH seconds, with four service
#    processes on one throwaway PostgreSQL.
# Usage: bench/replays.sh   (env: RATE, SECONDS_EACH, WORKERS per process, VERIFY_COUNT, CORE,
#        RUNS_PER_CHILD: the service's --replay-runs-per-child, 0 for a process per run)
set -euo pipefail
cd "$(dirname "$0")/.."
rate=${RATE:-1000}
seconds=${SECONDS_EACH:-10}
workers=${WORKERS:-3}
count=${VERIFY_COUNT:-40}
core=${CORE:-2}
runs_per_child=${RUNS_PER_CHILD:-500}
cmake --preset release >/dev/null
cmake --build --preset release -j6 --target tsubaro tsubaro-service tsubaro-run-load >/dev/null
game=$PWD/build/release/app/tsubaro
service=$PWD/build/release/service/tsubaro-service
load=$PWD/build/release/tsubaro-run-load
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

work=$(mktemp -d /tmp/tsubaro-replays.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  scripts/test-postgres.sh stop "$work/postgres" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A five-minute run: the perfect autoplayer stops answering at turn 100, about five minutes in.
"$game" --headless --autoplay perfect --runs 1 --max-turns 100 --seed 11 \
  --data-dir "$work/five-data" --record "$work/five.bin" >/dev/null
# A short one: the human autoplayer, three turns.
"$game" --headless --autoplay human --runs 1 --max-turns 3 --seed 3 \
  --data-dir "$work/short-data" --record "$work/short.bin" >/dev/null

verify() {  # verify FILE: "CPU-ms-each verifications-per-second" over $count runs on one core
  local file=$1 start end cpu
  start=$(date +%s.%N)
  cpu=$( { /usr/bin/time -f "%U %S" taskset -c "$core" sh -c \
      "for i in \$(seq $count); do '$game' --verify-run '$file' >/dev/null; done" ; } 2>&1 | tail -1)
  end=$(date +%s.%N)
  awk -v c="$cpu" -v n="$count" -v s="$start" -v e="$end" \
    'BEGIN { split(c, t, " "); printf "%.1f %.1f\n", (t[1] + t[2]) * 1000 / n, n / (e - s) }'
}
frame() {  # frame FILE: its length in 4 bytes, little-endian, then the file
  local n
  n=$(stat -c %s "$1")
  # shellcheck disable=SC2059
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $((n >> 8 & 255)) \
    $((n >> 16 & 255)) $((n >> 24 & 255)))"
  cat "$1"
}
verify_in_one() {  # as verify, the runs one after another given to one --verify-runs
  local file=$1 start end cpu
  for i in $(seq "$count"); do frame "$file"; done >"$work/frames.bin"
  start=$(date +%s.%N)
  cpu=$( { /usr/bin/time -f "%U %S" taskset -c "$core" "$game" --verify-runs \
      <"$work/frames.bin" >"$work/answers.txt" ; } 2>&1 | tail -1)
  end=$(date +%s.%N)
  [ "$(cut -d' ' -f2- "$work/answers.txt" | sort -u | wc -l)" = 1 ] || { echo "runs answered unlike" >&2; exit 1; }
  awk -v c="$cpu" -v n="$count" -v s="$start" -v e="$end" \
    'BEGIN { split(c, t, " "); printf "%.1f %.1f\n", (t[1] + t[2]) * 1000 / n, n / (e - s) }'
}
for run in five short; do
  line=$("$game" --verify-run "$work/$run.bin")
  read -r cpu per_second < <(verify "$work/$run.bin")
  read -r cpu_one per_second_one < <(verify_in_one "$work/$run.bin")
  measured=$(sed -n 's/.*"measuredSeconds":\([0-9.]*\).*/\1/p' <<<"$line")
  frames=$(sed -n 's/.*"frames":\([0-9]*\).*/\1/p' <<<"$line")
  printf '%-6s run: %6.1f s, %6d frames, %6d bytes: verify CPU %6.1f ms, %5.1f verifications/s on one core; in one process %6.1f ms, %6.1f/s\n' \
    "$run" "$measured" "$frames" "$(stat -c %s "$work/$run.bin")" "$cpu" "$per_second" \
    "$cpu_one" "$per_second_one"
done

scripts/test-postgres.sh start "$work/postgres" >/dev/null
database=$(cat "$work/postgres/url")
printf '{"pass_phrase": "Tb6RkJ2eQp3Lw8Ns", "cipher_iv": "090807060504030201000b16212c3742"}' \
  >"$work/secrets.json"
clients=()
for n in 1 2 3 4; do
  # The clock check is not what is measured here: a wide slack lets tickets be taken ahead.
  "$service" serve --data-dir "$work/s$n" --plain-http --per-address-limit 0 \
    --secrets "$work/secrets.json" --database "$database" --db-pool 16 \
    --replayer "$game" --replay-workers "$workers" --replay-runs-per-child "$runs_per_child" --clock-slack 86400 --log "$work/s$n.log" \
    >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 1 1000); do [ -f "$work/s$n/client.json" ] && break; sleep 0.01; done
  clients+=(--client "$work/s$n/client.json")
done
score=$(sed -n 's/.*"score":\([0-9]*\).*/\1/p' <<<"$("$game" --verify-run "$work/short.bin")")
uploads=$(awk -v r="$rate" -v s="$seconds" 'BEGIN { printf "%d", r * s }')
RUN_SCORE=$score "$load" "${clients[@]}" --recording "$work/short.bin" --uploads "$uploads" \
  --rate "$rate" --connections 256
psql_() { psql "$database" -Atc "$1"; }
for _ in $(seq 1 600); do
  [ "$(psql_ "SELECT count(*) FROM runs WHERE state IN ('queued', 'running')")" = 0 ] && break
  sleep 0.5
done
psql_ "SELECT 'states: ' || string_agg(state || ' ' || n, ', ') FROM
       (SELECT state, count(*) AS n FROM runs GROUP BY state ORDER BY state) s"
psql_ "SELECT format('upload to verdict over %s runs: p50 %s ms, p99 %s ms, max %s ms', count(*),
         percentile_disc(0.5) WITHIN GROUP (ORDER BY finished_ms - uploaded_ms),
         percentile_disc(0.99) WITHIN GROUP (ORDER BY finished_ms - uploaded_ms),
         max(finished_ms - uploaded_ms))
       FROM runs WHERE finished_ms IS NOT NULL"
echo "four processes, $workers replay workers each, $runs_per_child runs per replayer, $(nproc) cores, on one PostgreSQL; load average $(cut -d' ' -f1-3 /proc/loadavg)"
