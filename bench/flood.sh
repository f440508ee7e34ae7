#!/usr/bin/env bash
# One address floods tsubaro-service with IDLE connections that never send and SLOWLORIS ones that
# trickle their head a byte every 5 s, while another loopback address (127.0.0.2) probes it on a
# new connection per request; over plain HTTP and over HTTPS. Prints the probes' p50/p99 and the
# service's peak resident memory (VmHWM). Goal: p99 under 100 ms.
# Usage: bench/flood.sh   (env: IDLE, SLOWLORIS, SECONDS_EACH, PROBES_PER_SECOND, SERVICE_ARGS)
set -euo pipefail
cd "$(dirname "$0")/.."
idle=${IDLE:-5000}
slowloris=${SLOWLORIS:-4200}
seconds=${SECONDS_EACH:-20}
probes=${PROBES_PER_SECOND:-50}
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target tsubaro-service tsubaro-service-flood >/dev/null
service=build/release/service/tsubaro-service
flood=build/release/service/tsubaro-service-flood
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

work=$(mktemp -d /tmp/tsubaro-flood.XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

run() {  # run LABEL [service args...]
  local label=$1
  shift
  rm -rf "$work/data"
  # shellcheck disable=SC2086
  "$service" serve --data-dir "$work/data" "$@" ${SERVICE_ARGS:-} >"$work/service.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 1000); do [ -f "$work/data/client.json" ] && break; sleep 0.01; done
  [ -f "$work/data/client.json" ] || { echo "the service did not start" >&2; exit 1; }
  local base
  base=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
  "$flood" --client "$work/data/client.json" --idle "$idle" --slowloris "$slowloris" \
    --seconds "$seconds" --probes-per-second "$probes" || true
  echo "$label service: RSS at start ${base} kB, peak (VmHWM) $(awk '/VmHWM/ { print $2 }' \
    "/proc/$pid/status") kB"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

run http --plain-http
run https
