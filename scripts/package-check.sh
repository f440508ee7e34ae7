#!/usr/bin/env bash
# Installs the packages from scripts/package.sh into a fresh Debian bookworm root, with apt
# fetching their dependencies from the mirror, and runs what they ship: a headless game from the
# installed data only, the service until it writes its client.json, and systemd's check of the
# unit. Prints one line per check and fails if any failed. Needs root (debootstrap, chroot).
# Usage: scripts/package-check.sh [DIR_WITH_DEBS]   (default build/package)
set -euo pipefail

if [[ ${1-} == --inside ]]; then
    # Second half, in a private mount namespace: the mounts vanish with it.
    root=$2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" /bin/bash /tmp/check/in-root.sh
fi

cd "$(dirname "$0")/.."
debs=$(realpath "${1:-build/package}")
game_deb=$(ls "$debs"/tsubaro_*.deb)
service_deb=$(ls "$debs"/tsubaro-service_*.deb)
[[ $(id -u) -eq 0 ]] || { echo "package-check: needs root" >&2; exit 1; }
scripts/install-deps.sh debootstrap

mirror=${MIRROR:-$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)}
# A pristine root is kept as a tarball, so later runs skip debootstrap.
cache=/var/cache/tsubaro-package-check
base=$cache/bookworm-minbase.tar
root=$(mktemp -d /tmp/tsubaro-pkgroot.XXXXXX)
trap 'rm -rf --one-file-system "$root"' EXIT

if [[ ! -f $base ]]; then
    mkdir -p "$cache"
    debootstrap --variant=minbase bookworm "$root" "$mirror"
    tar -C "$root" -cf "$base.part" . && mv "$base.part" "$base"
else
    tar -C "$root" -xf "$base"
fi

# The root folder of programs run as the service user: mktemp made it 0700.
chmod 755 "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/tmp/check"
cp "$game_deb" "$service_deb" "$root/tmp/check/"
cat >"$root/tmp/check/in-root.sh" <<'EOF'
set -uo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin:/usr/games
failed=0
check() {  # check NAME COMMAND...: runs it, prints PASS or FAIL with the end of its output
    local name=$1 log
    shift
    if log=$("$@" 2>&1); then
        echo "PASS  $name"
    else
        echo "FAIL  $name"
        printf '%s\n' "$log" | tail -n 20 | sed 's/^/      /'
        failed=1
    fi
}
shown() {  # shown NAME COMMAND...: check that also prints the output when it passes
    local name=$1 log
    shift
    if log=$("$@" 2>&1); then
        echo "PASS  $name"
        printf '%s\n' "$log" | sed 's/^/      /'
    else
        echo "FAIL  $name"
        printf '%s\n' "$log" | tail -n 20 | sed 's/^/      /'
        failed=1
    fi
}

cd /tmp/check
check "apt-get update" apt-get update
check "apt installs both packages and their dependencies" \
    apt-get install -y ./tsubaro_*.deb ./tsubaro-service_*.deb

check "the service's system user exists" getent passwd tsubaro-service
check "the installed files are in place" test -x /usr/games/tsubaro -a -x /usr/bin/tsubaro-service \
    -a -f /usr/share/tsubaro/config/game.json -a -f /usr/share/applications/tsubaro.desktop \
    -a -f /usr/share/man/man6/tsubaro.6.gz -a -f /usr/share/man/man8/tsubaro-service.8.gz \
    -a -f /lib/systemd/system/tsubaro-service.service -a -f /etc/default/tsubaro-service

play() {
    HOME=$(mktemp -d) timeout 300 tsubaro --headless --autoplay perfect --max-turns 5 --seed 1
}
shown "tsubaro plays a headless game from the installed data" play

serve() {
    local dir
    dir=$(mktemp -d)
    chown tsubaro-service: "$dir"
    # systemd's PATH, which holds no /usr/games: the service must find the game it replays
    # runs with all the same.
    setpriv --reuid tsubaro-service --regid tsubaro-service --init-groups \
        env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        tsubaro-service serve --data-dir "$dir/data" --listen 127.0.0.1:0 2>"$dir/stderr" &
    local pid=$!
    for _ in $(seq 100); do
        [[ -s $dir/data/client.json ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    grep -q '"url_root"' "$dir/data/client.json" || { kill "$pid"; wait "$pid"; return 1; }
    if grep -q "no replayer" "$dir/stderr"; then
        cat "$dir/stderr"
        kill "$pid"
        wait "$pid"
        return 1
    fi
    sed -E 's/"(pass_phrase|cipher_iv)": *"[^"]*"/"\1": "..."/g' "$dir/data/client.json"
    kill -TERM "$pid"
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "still running 20 s after SIGTERM"
        kill -KILL "$pid"
        wait "$pid"
        return 1
    fi
    wait "$pid"
}
shown "tsubaro-service serves and writes client.json, then stops on SIGTERM" serve

# man-db too: the unit's Documentation= names the man page, which verify opens.
check "systemd and man-db are installed to check the unit" \
    apt-get install -y --no-install-recommends systemd man-db
check "both man pages render" sh -c 'man -P cat 6 tsubaro >/dev/null && man -P cat 8 tsubaro-service >/dev/null'
check "systemd-analyze verify passes on the installed unit" \
    systemd-analyze verify /lib/systemd/system/tsubaro-service.service

# The maintainer scripts on the way out and back: a reinstall meets an existing user.
check "a reinstall runs the maintainer scripts again" \
    apt-get install -y --reinstall ./tsubaro_*.deb ./tsubaro-service_*.deb
purge() {
    mkdir -p /var/lib/tsubaro-service && touch /var/lib/tsubaro-service/service.db
    apt-get purge -y tsubaro tsubaro-service &&
        ! dpkg -s tsubaro tsubaro-service 2>/dev/null | grep -q '^Status: install' &&
        test ! -e /var/lib/tsubaro-service -a ! -e /etc/default/tsubaro-service
}
check "a purge removes both packages, the state folder and the default file" purge

[[ $failed -eq 0 ]] && echo "package-check: all passed" || echo "package-check: some checks failed"
exit $failed
EOF

unshare --mount -- "$0" --inside "$root"
