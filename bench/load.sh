#!/usr/bin/env bash
# Load figures of tsubaro-service on loopback, with wrk:
#  - ranking reads per second and p99 latency at CONNECTIONS (default 1000) keep-alive
#    connections, beside nginx serving the very same ranking bytes as a static file, same run;
#  - durable score submits per second, on SQLite and on a throwaway PostgreSQL.
# Usage: bench/load.sh   (env: CONNECTIONS, SECONDS_EACH, WRK_THREADS, SERVICE_THREADS,
#                          NGINX_WORKERS, SUBMIT_CONNECTIONS)
set -euo pipefail
# Scores without a recording count at once only under --ranking all (older builds have no
# such option and count every score at once).
ranking_all() { "$1" serve --help 2>&1 | grep -q -- '--ranking' && echo "--ranking all"; }
cd "$(dirname "$0")/.."
scripts/install-deps.sh
connections=${CONNECTIONS:-1000}
seconds=${SECONDS_EACH:-10}
wrk_threads=${WRK_THREADS:-4}
service_threads=${SERVICE_THREADS:-16}
nginx_workers=${NGINX_WORKERS:-auto}
submit_connections=${SUBMIT_CONNECTIONS:-64}
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target tsubaro-service tsubaro-service-load >/dev/null
service=build/release/service/tsubaro-service
load=build/release/service/tsubaro-service-load
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

work=$(mktemp -d /tmp/tsubaro-load.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  scripts/test-postgres.sh stop "$work/postgres" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

url_of() { sed -n 's/.*"url_root": *"\([^"]*\)".*/\1/p' "$1/client.json"; }

serve() {  # serve DIR [args...]: starts the service, waits for its client.json
  local dir=$1
  shift
  # wrk and the load tool connect from one address: no per-address limit.
  "$service" serve $(ranking_all "$service") --data-dir "$dir" --plain-http --threads "$service_threads" \
    --per-address-limit 0 "$@" \
    >"$dir.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 1 1000); do [ -f "$dir/client.json" ] && return 0; sleep 0.01; done
  echo "the service did not start: $(cat "$dir.log")" >&2
  exit 1
}

# wrk's requests per second and 99th percentile latency in ms.
measure() {
  wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency "$1" >"$work/wrk.out" 2>&1
  local rps p99
  rps=$(awk '/^Requests\/sec:/ { print $2 }' "$work/wrk.out")
  p99=$(awk '$1 == "99%" { v = $2; u = v; sub(/[0-9.]+/, "", u); sub(/[a-z]+$/, "", v);
        f = (u == "us") ? 0.001 : (u == "s") ? 1000 : 1; printf "%.2f", v * f }' "$work/wrk.out")
  local errors
  errors=$(awk '/Socket errors|Non-2xx/ { $1 = $1; print }' "$work/wrk.out" | paste -sd' ')
  echo "$rps $p99 ${errors:-no errors}"
}

submits() {  # submits DIR: stored submits per second
  "$load" --client "$1/client.json" --connections "$submit_connections" --seconds "$seconds" |
    sed -n 's/.*stored\/s \([0-9]*\).*/\1/p'
}

# SQLite, with a full ranking: 100 tags and their scores.
serve "$work/sqlite"
"$load" --client "$work/sqlite/client.json" --connections 100 --seconds 1 >/dev/null
sqlite_url=$(url_of "$work/sqlite")
mkdir -p "$work/www"
curl -sf "${sqlite_url}get_ranking.php" -o "$work/www/get_ranking.php"
chmod -R a+rX "$work/www"

port=$((20000 + RANDOM % 40000))
cat >"$work/nginx.conf" <<CONF
worker_processes $nginx_workers;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 8192; }
http {
  access_log off;
  # nginx at its best for one small file: no open, stat or copy per request.
  sendfile on;
  tcp_nopush on;
  open_file_cache max=16 inactive=60s;
  open_file_cache_valid 60s;
  etag off;
  keepalive_requests 100000000;
  keepalive_timeout 120;
  default_type text/plain;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" &
pids+=("$!")
for _ in $(seq 1 500); do curl -sf "http://127.0.0.1:$port/get_ranking.php" -o /dev/null && break; sleep 0.01; done
cmp -s "$work/www/get_ranking.php" <(curl -sf "${sqlite_url}get_ranking.php") ||
  echo "note: the ranking changed between the copy and the comparison" >&2

echo "ranking reply: $(wc -c <"$work/www/get_ranking.php") bytes, 100 rows; $connections connections, ${seconds}s each, wrk -t$wrk_threads"
read -r nginx_rps nginx_p99 nginx_err < <(measure "http://127.0.0.1:$port/get_ranking.php")
read -r svc_rps svc_p99 svc_err < <(measure "${sqlite_url}get_ranking.php")
printf '%-34s %12s req/s  p99 %8s ms  (%s)\n' "nginx, static file ($nginx_workers workers)" "$nginx_rps" "$nginx_p99" "$nginx_err"
printf '%-34s %12s req/s  p99 %8s ms  (%s)\n' "tsubaro-service, SQLite ($service_threads loops)" "$svc_rps" "$svc_p99" "$svc_err"
awk -v s="$svc_rps" -v n="$nginx_rps" 'BEGIN { printf "ratio service / nginx: %.2f\n", s / n }'

sqlite_submits=$(submits "$work/sqlite")

scripts/test-postgres.sh start "$work/postgres" >/dev/null
serve "$work/pg" --database "$(cat "$work/postgres/url")"
"$load" --client "$work/pg/client.json" --connections 100 --seconds 1 >/dev/null
pg_url=$(url_of "$work/pg")
read -r pg_rps pg_p99 pg_err < <(measure "${pg_url}get_ranking.php")
printf '%-34s %12s req/s  p99 %8s ms  (%s)\n' "tsubaro-service, PostgreSQL" "$pg_rps" "$pg_p99" "$pg_err"
pg_submits=$(submits "$work/pg")
echo "durable score submits per second ($submit_connections connections): SQLite $sqlite_submits, PostgreSQL $pg_submits"
