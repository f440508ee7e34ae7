#!/usr/bin/env bash
# Builds the tsubaro and tsubaro-service .deb files with debhelper, from a copy of the tree so
# the checkout stays clean, then checks them with lintian, desktop-file-validate and
# systemd-analyze. Everything lands in build/package/. Idempotent: each run starts afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
status_before=$(git status --porcelain)

scripts/install-deps.sh debhelper dpkg-dev fakeroot help2man lintian desktop-file-utils systemd

out=$src/build/package
work=$out/work
rm -rf "$work" "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc "$out"/*.tar.* \
    "$out"/lintian.txt
mkdir -p "$work"

upstream=$(dpkg-parsechangelog -l debian/changelog -S Version | sed 's/-[^-]*$//')
tree=$work/tsubaro-$upstream

# The files git knows, tracked or new (not ignored), as they stand in the worktree.
mkdir -p "$tree"
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e $f || -L $f ]] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$tree"

# The upstream tarball is the same tree without debian/, made reproducibly.
epoch=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --exclude=./debian \
    -C "$tree" -cJf "$work/tsubaro_$upstream.orig.tar.xz" --transform "s,^\.,tsubaro-$upstream," .

(cd "$tree" && dpkg-buildpackage -us -uc -J"$(nproc)")
mv "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$work"/*.dsc "$work"/*.tar.* "$out"/

changes=$(ls "$out"/tsubaro_*.changes)
echo "== lintian"
# Errors fail the build; warnings, info and pedantic findings are reported.
lintian --info --display-info --pedantic --show-overrides --fail-on error "$changes" | tee "$out/lintian.txt"

stage=$work/stage
mkdir -p "$stage"
for deb in "$out"/*.deb; do dpkg-deb -x "$deb" "$stage"; done

echo "== desktop-file-validate"
desktop-file-validate "$stage/usr/share/applications/tsubaro.desktop"

echo "== systemd-analyze verify"
# The unit is checked in a root that holds the packaged files beside systemd's own units.
mkdir -p "$stage/etc/systemd/system"
cp -an /lib/systemd/system/. "$stage/lib/systemd/system/"
systemd-analyze verify --man=no --root="$stage" /lib/systemd/system/tsubaro-service.service
systemd-analyze security --offline=yes --root="$stage" /lib/systemd/system/tsubaro-service.service |
    tail -n 1
rm -rf "$stage"

echo "== packages"
ls -l "$out"/*.deb

# The build happened in the copy; the checkout must be as it was.
[[ $(git status --porcelain) == "$status_before" ]] || { echo "package: the source tree changed" >&2; exit 1; }
