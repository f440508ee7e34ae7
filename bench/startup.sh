#!/bin/bash
# Timed runs of the game binary: start-up to the first frame headless and in a window, and the
# peak resident memory of a headless autoplay run.
# The window figures are taken to the first presented frame (TSUBARO_STARTUP_TRACE=quit: the
# game stamps its way there on standard error and stops once the splash's first frame is
# presented), from the launch, whole process: loading, the display, the art, the scene.
# They run on an X server of their own (Xvfb), else on $DISPLAY, else are skipped.
# Usage: bench/startup.sh [path/to/tsubaro] [runs]   (default build/release/app/tsubaro, 15)
set -u
bin=${1:-build/release/app/tsubaro}
runs=${2:-15}
bin=$(realpath "$bin")

# "min X median Y" of the numbers on standard input, in milliseconds to a tenth.
stats() { sort -n | awk '{a[NR]=$1} END{if (NR) printf "min %.1f median %.1f ms", a[1], a[int((NR+1)/2)]}'; }
now_us() { echo "${EPOCHREALTIME/./}"; }

headless=$(for _ in $(seq "$runs"); do
    t0=$(now_us)
    "$bin" --headless --frames 1 --data-dir "$(mktemp -d)" >/dev/null 2>&1
    t1=$(now_us)
    awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f\n", (b - a) / 1000}'
done | stats)
echo "start-up to first frame, headless, whole process: ${headless} (${runs} runs)"
peak=$(/usr/bin/time -f "%M" "$bin" --headless --autoplay perfect --seed 2 --runs 2 \
    --data-dir "$(mktemp -d)" 2>&1 >/dev/null | tail -1)
echo "peak RSS, headless perfect autoplay seed 2, 2 runs: $((peak / 1024)) MiB"

xvfb=
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
    for n in $(seq 170 189); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1280x1280x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb=$!
        for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
        if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
        kill "$xvfb" 2>/dev/null; xvfb=
    done
fi
if [ -z "$xvfb" ] && [ -z "${DISPLAY:-}" ]; then
    echo "window start-up: skipped, no Xvfb could be started and no DISPLAY is set"
    exit 0
fi
[ -z "$xvfb" ] && echo "(no Xvfb of our own: the window runs use DISPLAY=$DISPLAY)"

# One window run; prints "label ms-from-launch" per stamp.
window_run() {
    local t0 audioEnv=(SDL_AUDIODRIVER=dummy)
    [ "${audio:-}" = default ] && audioEnv=(-u SDL_AUDIODRIVER)
    t0=$(now_us)
    env "${audioEnv[@]}" XDG_CACHE_HOME="$cache" TSUBARO_STARTUP_TRACE=quit \
        "$bin" --unpaced --data-dir "$(mktemp -d)" 2>&1 >/dev/null |
        awk -v t0="$t0" '/^tsubaro-startup: /{l=$2; for (i = 3; i < NF; i++) l = l "_" $i;
                         n[l]++; if (n[l] > 1) l = l "_" n[l]; printf "%s %.1f\n", l, ($NF - t0) / 1000}'
}

cache=$(mktemp -d)  # the art cache of these runs: cold for the first, warm after
cold=$(for _ in 1 2 3; do rm -rf "${cache:?}"/*; window_run | awk '$1 == "frame_presented_2" {print $2}'; done | stats)
echo "window, cold art cache, to the splash's first presented frame: ${cold} (3 runs)"

marks=$(mktemp)
for _ in $(seq "$runs"); do window_run; done >"$marks"
first=$(awk '$1 == "frame_presented" {print $2}' "$marks" | stats)
splash=$(awk '$1 == "frame_presented_2" {print $2}' "$marks" | stats)
echo "window, warm art cache, to the first presented frame (boot, blank): ${first} (${runs} runs)"
echo "window, warm art cache, to the splash's first presented frame: ${splash} (${runs} runs)"
echo "where the warm start-up goes (median ms from the launch, per stamp):"
awk '{print $1}' "$marks" | awk '!seen[$0]++' | while read -r label; do
    printf "  %-24s %s\n" "$label" "$(awk -v l="$label" '$1 == l {print $2}' "$marks" | stats | sed 's/.*median //')"
done
audio=default
splashDefault=$(for _ in $(seq 5); do window_run; done | awk '$1 == "frame_presented_2" {print $2}' | stats)
echo "window, warm art cache, the default audio driver, to the splash's first presented frame: ${splashDefault} (5 runs)"
rm -rf "${cache:?}" "$marks"
