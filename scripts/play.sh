#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Unless the run names a web service
# of its own (--online FILE, or a config with "url_root"), the game's own service is started
# first on 127.0.0.1, on a free port, with its data in the user's data directory, and it stops
# when the game does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null

config=assets/config/game.json
own_service=1
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
        --online | --online=*) own_service=0 ;;
        --config) config="${args[i + 1]:-}" ;;
        --config=*) config="${args[i]#--config=}" ;;
    esac
done
if [[ -f "$config" ]] && grep -Eq '"url_root"[[:space:]]*:' "$config"; then own_service=0; fi

if ((!own_service)); then
    cmake --build --preset release --target tsubaro
    exec build/release/app/tsubaro "$@"
fi

cmake --build --preset release --target tsubaro tsubaro-service
service_bin=build/release/service/tsubaro-service
data="${XDG_DATA_HOME:-$HOME/.local/share}/tsubaro/service"
mkdir -p "$data"
chmod 700 "$data"
client="$data/client.json"
pidfile="$data/service.pid"

service_pid=
stop_service() {
    [[ -n "$service_pid" ]] || return 0
    kill -TERM "$service_pid" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$service_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    rm -f "$pidfile"
    service_pid=
}

# Ours, alive, and serving this data directory.
is_our_service() {
    local pid=$1
    [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null || return 1
    tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qx -- "$data" &&
        tr '\0' '\n' <"/proc/$pid/cmdline" | head -1 | grep -q 'tsubaro-service$'
}

# One play command owns the service; one started while it runs shares it. Every play command
# holds users.lock shared while its game runs, so the service is stopped only by the last
# game to end: the owner leaves it to a game still playing, and that game stops it.
exec 9>"$data/play.lock"
exec 8>"$data/users.lock"
owner=0
finish() {
    flock -u 8
    if ((owner)); then
        if ! flock -n -x 8; then
            # A game still plays on it: whichever of us ends last stops it.
            flock -u 9
            if ! { flock -n -x 8 && flock -n 9; }; then
                echo "tsubaro: the web service keeps running for the game still using it" >&2
                return 0
            fi
        fi
    elif ! { flock -n 9 && flock -n -x 8; }; then
        return 0  # the owner is still there, or another game still plays
    fi
    if [[ -z "$service_pid" ]]; then
        local pid
        pid=$(cat "$pidfile" 2>/dev/null || true)
        is_our_service "$pid" && service_pid=$pid
    fi
    stop_service
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if flock -n 9; then
    owner=1
    old=$(cat "$pidfile" 2>/dev/null || true)
    if is_our_service "$old" && [[ -s "$client" ]] && ! flock -n -x 8; then
        # Left running for a game that still plays: this run shares it too.
        echo "tsubaro: sharing the web service a game still uses (pid $old)" >&2
        service_pid=$old
    else
        if is_our_service "$old"; then
            echo "tsubaro: replacing the web service left over from an earlier run (pid $old)" >&2
            service_pid=$old
            stop_service
        fi
        rm -f "$pidfile" "$client"
        # The service writes and rotates its own log; stderr catches only what comes before it.
        "$service_bin" serve --data-dir "$data" --listen 127.0.0.1:0 --log "$data/service.log" \
            >/dev/null 2>>"$data/service.log" 8>&- 9>&- &
        service_pid=$!
        echo "$service_pid" >"$pidfile"
        for _ in $(seq 300); do
            [[ -s "$client" ]] && break
            if ! kill -0 "$service_pid" 2>/dev/null; then
                echo "tsubaro: the web service did not start; see $data/service.log" >&2
                tail -n 5 "$data/service.log" >&2 || true
                service_pid=
                exit 1
            fi
            sleep 0.1
        done
        if [[ ! -s "$client" ]]; then
            echo "tsubaro: the web service wrote no $client in 30 s; see $data/service.log" >&2
            exit 1
        fi
    fi
else
    echo "tsubaro: sharing the web service of the play command already running" >&2
fi
flock -s 8
url=$(grep -o '"url_root"[[:space:]]*:[[:space:]]*"[^"]*"' "$client" | sed 's/.*"\([^"]*\)"$/\1/')
echo "tsubaro: web service at $url (data in $data)" >&2

status=0
build/release/app/tsubaro --online "$client" "$@" 8>&- 9>&- || status=$?
exit "$status"
