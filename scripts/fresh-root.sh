#!/usr/bin/env bash
# Runs COMMAND... in a Debian bookworm root made afresh for this run, the way a new machine is:
# `debootstrap --variant=minbase` from the mirror this machine's apt uses, with no package lists
# (as a machine that never ran `apt-get update`), nothing else installed. The working tree (no
# build/, no .git) goes to /work/<name> inside and ../shared beside it, and COMMAND runs there as
# root with a bare environment. So `scripts/fresh-root.sh scripts/test.sh` fails when the tests
# need a package that scripts/packages.txt does not list. Exits with COMMAND's status.
#
# Needs root. Without debootstrap here it runs install-deps.sh for it, which also installs what
# scripts/packages.txt lists and this machine lacks. Mounts happen in a private mount namespace
# and a new PID namespace: none reaches the host, and whatever COMMAND leaves running (a server,
# say) dies with it. The root is unmounted and removed at the end, also on failure, Ctrl-C or
# SIGTERM.
#
# Cache: off unless TSUBARO_FRESH_ROOT_CACHE=1 (CI never sets it, so CI measures the whole
# way). Then the root with scripts/packages.txt installed is kept as a tarball in
# TSUBARO_FRESH_ROOT_CACHE_DIR (default /var/cache/tsubaro-fresh-root), keyed by this script,
# packages.txt, install-deps.sh and the mirror; each run still extracts it into a new folder.
# debootstrap's output goes to build/fresh-root/debootstrap.log, and to the console on failure.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
proj=$(cd "$(dirname "$0")/.." && pwd)
command -v debootstrap >/dev/null || "$proj/scripts/install-deps.sh" debootstrap
name=$(basename "$proj")
shared=$(cd "$proj/.." && pwd)/shared
logdir=$proj/build/fresh-root
mkdir -p "$logdir"

# "URI SUITE COMPONENT..." for every deb source of this machine, deb822 files then one-line files.
host_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush(  i, j, nu, ns, u, s) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          nu = split(uris, u, " "); ns = split(suites, s, " ")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) print u[i], s[j], comps
        }
        types = uris = suites = comps = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { next }  # a continuation line (an inline key, say)
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0; else if (key == "uris") uris = $0
        else if (key == "suites") suites = $0; else if (key == "components") comps = $0
        else if (key == "enabled") enabled = tolower($0)
      }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -E -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { $1 = ""; sub(/^ +/, ""); print }'
  done
}
sources=$(host_sources)
mirror=$(awk '$2 == "bookworm" { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || { echo "fresh-root: this machine's apt has no bookworm source to copy" >&2; exit 1; }

work=
ns_pid=
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$ns_pid" ] && kill -0 "$ns_pid" 2>/dev/null; then
    kill -KILL "$ns_pid" 2>/dev/null || true  # its namespaces, and what runs in them, go with it
    wait "$ns_pid" 2>/dev/null || true
  fi
  if [ -n "$work" ] && [ -d "$work" ]; then
    # The mounts live in the private namespace; this only guards against one that got out.
    awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
      while read -r m; do umount -l "$m" || true; done
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs "$@" in new mount and PID namespaces, in the background so that a signal reaches the traps
# at once; stdin is passed on explicitly (a background job would get /dev/null).
in_namespace() {
  local status=0
  unshare --mount --propagation private --pid --fork --kill-child -- "$@" <&0 &
  ns_pid=$!
  wait "$ns_pid" || status=$?
  ns_pid=
  return "$status"
}

# Device nodes, /proc, /sys, /dev/pts and /dev/shm of the root, then COMMAND in it. Runs as the
# namespace's first process, which stays to reap orphans.
inside='
set -eu
root=$1 cwd=$2; shift 2
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
mount -t tmpfs -o mode=755,nosuid tmpfs "$root/dev"
node() {  # name mode major minor; where mknod is refused, the host node is bound instead
  mknod -m "$2" "$root/dev/$1" c "$3" "$4" 2>/dev/null ||
    { touch "$root/dev/$1"; mount --bind "/dev/$1" "$root/dev/$1"; }
}
node null 666 1 3; node zero 666 1 5; node full 666 1 7
node random 666 1 8; node urandom 666 1 9; node tty 666 5 0
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root
     LOGNAME=root SHELL=/bin/bash "TERM=${TERM:-dumb}")
for v in http_proxy https_proxy no_proxy; do [ -z "${!v:-}" ] || env+=("$v=${!v}"); done
status=0
chroot "$root" /usr/bin/env -i "${env[@]}" /bin/sh -c '"'"'cd "$1" && shift && exec "$@"'"'"' sh "$cwd" "$@" ||
  status=$?
exit "$status"
'
run_in_root() {  # root cwd COMMAND...
  in_namespace bash -c "$inside" fresh-root-inside "$@"
}

debootstrap_root() {  # root
  local root=$1 log=$logdir/debootstrap.log
  echo "fresh-root: debootstrap --variant=minbase bookworm from $mirror (log: $log)"
  if ! in_namespace debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1; then
    echo "fresh-root: debootstrap failed; the end of its log:" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
  # The same suites as this machine (the updates and security ones too), as a deb822 file.
  rm -f "$root/etc/apt/sources.list"
  awk '$2 ~ /^bookworm(-updates|-security)?$/ {
         printf "Types: deb\nURIs: %s\nSuites: %s\nComponents:", $1, $2
         for (i = 3; i <= NF; i++) printf " %s", $i
         printf "\n\n" }' <<<"$sources" >"$root/etc/apt/sources.list.d/debian.sources"
  # How this machine's apt reaches that mirror (a proxy, or a snapshot's expired dates).
  apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy|Retries) ' \
    >"$root/etc/apt/apt.conf.d/90fresh-root-mirror" || true
  # A machine that never ran apt-get update: the lists debootstrap used are not kept.
  find "$root/var/lib/apt/lists" -maxdepth 1 -type f -delete
  rm -f "$root"/var/cache/apt/archives/*.deb
  # What a Debian installer writes and debootstrap does not.
  [ -e "$root/etc/hosts" ] ||
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
}

copy_tree() {  # root
  local root=$1 dest=$1/work/$name
  mkdir -p "$dest"
  if git -C "$proj" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked and untracked-but-not-ignored files that exist (a deleted tracked file is skipped).
    git -C "$proj" ls-files -z --cached --others --exclude-standard --deduplicate |
      while IFS= read -r -d '' f; do
        case $f in build/*) continue ;; esac
        if [ -e "$proj/$f" ] || [ -L "$proj/$f" ]; then printf '%s\0' "$f"; fi
      done | tar -C "$proj" --null -T - -cf - | tar -C "$dest" -xf -
  else
    tar -C "$proj" --exclude=./build --exclude=./.git -cf - . | tar -C "$dest" -xf -
  fi
  if [ -d "$shared" ] && [ "$shared" != "$proj" ]; then
    mkdir -p "$root/work/shared"
    tar -C "$shared" -cf - . | tar -C "$root/work/shared" -xf -
  fi
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

# The steps are one function, read whole before it runs, so editing this file during a run
# cannot make bash run other lines.
main() {
  work=$(mktemp -d "${TMPDIR:-/var/tmp}/tsubaro-fresh-root.XXXXXX")
  root=$work/root
  mkdir "$root"
  if [ "${TSUBARO_FRESH_ROOT_CACHE:-0}" = 1 ]; then
    command -v zstd >/dev/null || "$proj/scripts/install-deps.sh" zstd  # the cached root is a .tar.zst
    local cachedir key tarball
    cachedir=${TSUBARO_FRESH_ROOT_CACHE_DIR:-/var/cache/tsubaro-fresh-root}
    key=$( { cat "$0" "$proj/scripts/packages.txt" "$proj/scripts/install-deps.sh"; echo "$sources"; } |
      sha256sum | cut -c1-16)
    tarball=$cachedir/root-$key.tar.zst
    if [ -f "$tarball" ]; then
      echo "fresh-root: the root from the cache ($tarball)"
      tar -C "$root" --zstd -xpf "$tarball"
    else
      debootstrap_root "$root"
      copy_tree "$root"
      run_in_root "$root" "/work/$name" scripts/install-deps.sh </dev/null
      rm -rf "${root:?}/work"
      rm -f "$root"/var/cache/apt/archives/*.deb
      mkdir -p "$cachedir"
      rm -f "$cachedir"/root-*.tar.zst  # older keys
      tar -C "$root" --zstd -cpf "$tarball.tmp" . && mv "$tarball.tmp" "$tarball"
      echo "fresh-root: cached the root with the packages as $tarball"
    fi
  else
    debootstrap_root "$root"
  fi
  copy_tree "$root"
  echo "fresh-root: the root is ready after ${SECONDS} s; running $*"
  local status=0
  run_in_root "$root" "/work/$name" "$@" || status=$?
  exit "$status"
}

main "$@"; exit
