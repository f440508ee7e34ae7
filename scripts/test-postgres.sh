#!/usr/bin/env bash
# A throwaway PostgreSQL for the tests: `start STATE` makes a cluster in a fresh temporary folder
# and serves it on a free loopback port; `stop STATE` stops it and removes the folder. STATE
# (a folder) keeps the address in STATE/url. The server refuses to run as root, so as root the
# cluster belongs to the `postgres` system user; otherwise to the current user.
set -euo pipefail
action=${1:?start or stop}
state=${2:?state folder}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bindir/initdb" ] || { echo "test-postgres: no PostgreSQL server (package postgresql)" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  as() { runuser -u postgres -- "$@"; }
else
  owner=$(id -un)
  as() { "$@"; }
fi

stop() {
  [ -f "$state/cluster" ] || return 0
  local cluster
  cluster=$(cat "$state/cluster")
  if [ -d "$cluster/data" ]; then
    as "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case $cluster in /tmp/tsubaro-pg.*) rm -rf "$cluster" ;; esac
  rm -f "$state/cluster" "$state/url"
}

# Clusters whose state folder is gone (a build tree removed while its run was killed): no
# stop will ever name them.
sweep_orphans() {
  local cluster owner
  for cluster in /tmp/tsubaro-pg.*; do
    [ -f "$cluster/owner" ] || continue
    owner=$(cat "$cluster/owner")
    [ -d "$owner" ] && continue
    if [ -d "$cluster/data" ]; then
      as "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$cluster"
  done
}

case $action in
  stop) stop ;;
  start)
    mkdir -p "$state"
    stop  # a run that died left its cluster behind
    sweep_orphans
    cluster=$(mktemp -d /tmp/tsubaro-pg.XXXXXX)
    echo "$cluster" >"$state/cluster"
    (cd "$state" && pwd) >"$cluster/owner"
    chown "$owner" "$cluster"
    chmod 700 "$cluster"
    as "$bindir/initdb" -D "$cluster/data" -U "$owner" -A trust -E UTF8 --locale=C.UTF-8 \
      >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log" >&2; stop; exit 1; }
    for attempt in 1 2 3 4 5 6 7 8; do
      port=$((20000 + RANDOM % 40000))
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue  # taken
      if as "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 start \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $cluster -c max_connections=300 -c shared_buffers=64MB" \
        >/dev/null 2>&1; then
        echo "postgresql://$owner@127.0.0.1:$port/postgres" >"$state/url"
        echo "test-postgres: listening on 127.0.0.1:$port"
        exit 0
      fi
    done
    cat "$cluster/server.log" >&2 || true
    stop
    exit 1
    ;;
  *) echo "usage: $0 start|stop STATE" >&2; exit 2 ;;
esac
