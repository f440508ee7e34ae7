#!/usr/bin/env bash
# Builds the browser build into build/web. Idempotent.
#   scripts/web.sh          the libraries (cached), then the game
#   scripts/web.sh deps     only the libraries
#   scripts/web.sh game     only the game (the libraries must be built)
#   scripts/web.sh tables   the native tests' cipher, tag and trig tables, built for the web
#                           and run under node (the libraries must be built)
# The libraries come from Debian's source packages, built with emscripten into
# ~/.cache/tsubaro/web-deps (TSUBARO_WEB_DEPS), one folder per package and version, because
# emscripten's own ports download at build time and this machine is offline.
# Never touches the machine's apt configuration: the deb-src lines live in a private folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
what=${1:-all}
# At most 6 jobs on the shared machine; fewer where fewer cores are ours (taskset, CI).
jobs=${TSUBARO_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}

# Emscripten, Chromium and the rest of the web list, through the project's one install script.
"$here/install-deps.sh" $(grep -vE '^\s*(#|$)' "$here/packages-web.txt")
# The tables program builds GoogleTest from the source Debian ships beside its headers.
"$here/install-deps.sh" googletest

# Debian's emscripten finds Debian's acorn on its own only with Debian's nodejs.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emver=$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')
cache=${TSUBARO_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/tsubaro/web-deps}/emscripten-$emver
mkdir -p "$cache"
log() { printf '[web %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

# --- Debian sources, fetched through a private sources list and lists folder -------------------
apt_dir=$cache/apt
apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")

apt_private() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # One deb-src line per suite of the mirror that the machine's own .sources files name.
  local want
  want=$(awk '
    function flush() { if (uri != "" && deb) for (i = 1; i <= n; i++)
        printf "deb-src [signed-by=%s] %s %s %s\n", key, uri, s[i], comp
      uri = ""; n = 0; deb = 0; key = "/usr/share/keyrings/debian-archive-keyring.gpg"; comp = "main" }
    BEGIN { flush() }
    /^[ \t]*$/ { flush(); next }
    /^Types:/ { deb = ($0 ~ / deb( |$)/) }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { n = split(substr($0, 8), t, " "); for (i = 1; i <= n; i++) s[i] = t[i] }
    /^Components:/ { comp = substr($0, 13) }
    /^Signed-By:/ { key = $2 }
    END { flush() }' /etc/apt/sources.list.d/*.sources)
  [ -n "$want" ] || { echo "error: no deb mirror in /etc/apt/sources.list.d/*.sources" >&2; exit 1; }
  if [ "$want" != "$(cat "$apt_dir/sources.list" 2>/dev/null)" ] || [ -z "$(ls "$apt_dir/lists" | grep Sources)" ]; then
    printf '%s\n' "$want" >"$apt_dir/sources.list"
    log "fetching the source indexes"
    apt-get "${apt_opts[@]}" update -q </dev/null >"$apt_dir/update.log" 2>&1 ||
      { cat "$apt_dir/update.log" >&2; exit 1; }
  fi
}

# The newest version of source package $1 that the private lists know.
src_version() {
  local v best=
  for v in $(apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | awk -v p="$1" '
      /^Package:/ { ok = ($2 == p) } ok && /^Version:/ { print $2 }'); do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  echo "$best"
}

# Unpacks source package $1 at version $2 under $cache/src and prints its folder.
fetch_src() {
  local pkg=$1 ver=$2 dir=$cache/src/$1-$2
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get "${apt_opts[@]}" source -q "$pkg=$ver" </dev/null >fetch.log 2>&1) ||
      { cat "$dir/fetch.log" >&2; exit 1; }
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# --- the libraries ----------------------------------------------------------------------------
prefix=$cache/prefix
declare -A ver

# Each library installs into the shared prefix; a stamp per package and version (and the
# versions of what it builds on) says it is there.
stamp() { echo "$cache/stamps/$1-${ver[$1]}${2:+-$2}"; }

cm_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS=-O2 -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

cmake_pkg() { # name srcdir cmake-args...
  local name=$1 src=$2 b=$cache/build/$1
  shift 2
  rm -rf "$b" && mkdir -p "$b"
  emcmake cmake -S "$src" -B "$b" "${cm_common[@]}" "$@" >"$b.configure.log" 2>&1 ||
    { tail -n 40 "$b.configure.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" >"$b.build.log" 2>&1 || { tail -n 40 "$b.build.log" >&2; return 1; }
  cmake --install "$b" >"$b.install.log" 2>&1 || { tail -n 20 "$b.install.log" >&2; return 1; }
}

build_one() { # name deps...
  local name=$1 s src t0 lock
  shift
  s=$(stamp "$name" "$(for d in "$@"; do printf '%s' "${ver[$d]}"; done | md5sum | cut -c1-8)")
  [ -f "$s" ] && return 0
  # Two runs at once build a package once: the second waits and finds the stamp.
  mkdir -p "$cache/locks"
  exec {lock}>"$cache/locks/$name"
  flock "$lock"
  [ -f "$s" ] && { exec {lock}>&-; return 0; }
  t0=$(date +%s)
  src=$(fetch_src "$name" "${ver[$name]}")
  log "building $name ${ver[$name]}"
  "build_$name" "$src"
  mkdir -p "$(dirname "$s")" && touch "$s"
  exec {lock}>&-
  log "built $name in $(($(date +%s) - t0)) s"
}

build_zlib() {
  # Debian's tarball drops the Windows files that zlib's CMake file names: the sources, by hand.
  local b=$cache/build/zlib f
  rm -rf "$b" && mkdir -p "$b"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$1/$f.c" -o "$b/$f.o"
  done
  emar rcs "$prefix/lib/libz.a" "$b"/*.o
  cp "$1/zlib.h" "$1/zconf.h" "$prefix/include/"
}
build_libpng1.6() {
  cmake_pkg libpng1.6 "$1" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"
}
build_libjpeg-turbo() {
  # Emscripten's CheckTypeSize reads sizes wrongly here: wasm32's are given.
  cmake_pkg libjpeg-turbo "$1" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
}
build_freetype() {
  # No HarfBuzz (the game shapes no script that needs it); the one zlib, not FreeType's copy.
  cmake_pkg freetype "$1" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix"
}
build_libsdl2() {
  cmake_pkg libsdl2 "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_THREADS=OFF
}
build_libsdl2-ttf() {
  cmake_pkg libsdl2-ttf "$1" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
    -DSDL2TTF_INSTALL=ON
}
build_libsdl2-image() {
  # PNG and JPEG through Debian's libpng and libjpeg, as natively; nothing else.
  cmake_pkg libsdl2-image "$1" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_BMP=OFF \
    -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_INSTALL=ON
}
build_sqlite3() {
  # The amalgamation, made by the source tree's own tool (tclsh, a native compiler), then one
  # object: no threads, no extension loading on the web.
  local b=$cache/build/sqlite3
  rm -rf "$b" && mkdir -p "$b"
  (cd "$b" && "$1/configure" --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1) ||
    { tail -n 30 "$b"/*.log >&2; return 1; }
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$b/sqlite3.c" -o "$b/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o"
  cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/"
}
build_openssl() {
  # libcrypto only: the cipher's AES, SHA-256 and Base64 with one definition in both builds.
  local b=$cache/build/openssl
  rm -rf "$b" && cp -a "$1" "$b"
  (cd "$b" && emconfigure ./Configure linux-generic32 no-asm no-threads no-shared no-dso \
    no-engine no-tests no-sock no-afalgeng no-secure-memory no-ui-console \
    --prefix="$prefix" --libdir=lib -O2 >configure.log 2>&1 &&
    sed -i 's/^CROSS_COMPILE=.*/CROSS_COMPILE=/' Makefile &&
    emmake make -j"$jobs" build_generated >make.log 2>&1 &&
    emmake make -j"$jobs" libcrypto.a >>make.log 2>&1) || { tail -n 30 "$b"/*.log >&2; return 1; }
  cp "$b/libcrypto.a" "$prefix/lib/"
  mkdir -p "$prefix/include/openssl" && cp "$b"/include/openssl/*.h "$prefix/include/openssl/"
}

build_googletest() {
  # The tables program's GoogleTest, from Debian's source, with exceptions as the tests are.
  cmake_pkg googletest "$1" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON \
    -DCMAKE_CXX_FLAGS="-O2 -fexceptions"
}

deps() {
  apt_private
  local p s
  for p in zlib libpng1.6 libjpeg-turbo freetype libsdl2 libsdl2-ttf libsdl2-image sqlite3 openssl; do
    ver[$p]=$(src_version "$p")
    [ -n "${ver[$p]}" ] || { echo "error: apt has no source for $p" >&2; exit 1; }
  done
  mkdir -p "$prefix/lib" "$prefix/include"
  # SDL2's configure checks are slow and serial: its chain runs beside the others.
  (build_one libsdl2) &
  local sdl=$!
  build_one zlib
  build_one libpng1.6 zlib &
  local png=$!
  build_one libjpeg-turbo
  build_one freetype zlib
  build_one sqlite3
  build_one openssl
  # Not a source package to fetch: Debian's googletest ships its source under /usr/src.
  ver[googletest]=$(dpkg-query -W -f '${Version}' googletest)
  s=$(stamp googletest fexceptions)
  if [ ! -f "$s" ]; then
    log "building googletest ${ver[googletest]}"
    build_googletest /usr/src/googletest && mkdir -p "$(dirname "$s")" && touch "$s"
  fi
  wait $png
  wait $sdl
  build_one libsdl2-ttf libsdl2 freetype zlib
  build_one libsdl2-image libsdl2 libpng1.6 libjpeg-turbo zlib
  log "libraries ready in $prefix"
}

game() {
  [ -d "$prefix/lib" ] || { echo "error: run scripts/web.sh deps first" >&2; exit 1; }
  cd "$root"
  TSUBARO_WEB_PREFIX=$prefix cmake --preset web >/dev/null
  cmake --build --preset web -j"$jobs"
  # The service sends brotli and gzip copies to browsers that take them (made again only
  # when a file of the page is newer than its copy: brotli's best takes a while).
  local f
  for f in game.js game.wasm game.data index.html shell.js; do
    # A copy carries its file's time.
    if [ "$(stat -c %Y "build/web/$f.br" 2>/dev/null)" != "$(stat -c %Y "build/web/$f")" ]; then
      "$here/precompress-web.sh" build/web >/dev/null
      break
    fi
  done
  log "built $(ls build/web/game.js build/web/game.wasm build/web/game.data build/web/index.html | tr '\n' ' ')"
}

tables() {
  [ -d "$prefix/lib" ] || { echo "error: run scripts/web.sh deps first" >&2; exit 1; }
  cd "$root"
  TSUBARO_WEB_PREFIX=$prefix cmake --preset web >/dev/null
  cmake --build --preset web -j"$jobs" --target web_tables >/dev/null
  # The page has one thread: the case that shares the filter across threads is the native
  # build's. Any case that answers otherwise than natively fails the run.
  # The build's tail calls: node 20 runs them as they are, bookworm's node 18 behind this flag.
  node --experimental-wasm-return-call build/web-tables/web_tables.js --gtest_brief=1 \
    --gtest_filter=-TagFilterTest.ChecksAgreeAcrossThreads
  log "the browser build answers the native tables' cases as the native build does"
}

case $what in
  deps) deps ;;
  game) game ;;
  # Not "deps && game": a function run on the left of && runs without errexit.
  all) deps; game ;;
  tables) tables ;;
  *) echo "usage: $0 [deps|game|tables]" >&2; exit 2 ;;
esac
