#!/bin/bash
# Timed runs of the game binary: start-up to the first frame headless and in a window (a
# display is needed: DISPLAY=:N), and the peak resident memory of a headless autoplay run.
# Usage: bench/startup.sh [path/to/tsubaro]   (default build/release/app/tsubaro)
set -u
bin=${1:-build/release/app/tsubaro}
best() { sort -n | head -1; }
ms() {  # wall milliseconds of a command
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000000))
}
headless=$(for i in 1 2 3 4 5; do ms "$bin" --headless --frames 1; done | best)
echo "start-up to first frame, headless: ${headless} ms (best of 5, whole process)"
peak=$(/usr/bin/time -f "%M" "$bin" --headless --autoplay perfect --seed 2 --runs 2 2>&1 >/dev/null | tail -1)
echo "peak RSS, headless perfect autoplay seed 2, 2 runs: $((peak / 1024)) MiB"
if [ -n "${DISPLAY:-}" ]; then
    window=$(for i in 1 2 3; do
        SDL_AUDIODRIVER=dummy ms "$bin" --unpaced --screenshot /tmp/tsubaro-startup.png \
            --screenshot-frame 1 --quit-after-screenshot
    done | best)
    echo "start-up to first frame, window (with the PNG written): ${window} ms (best of 3)"
else
    echo "window start-up: skipped, no DISPLAY"
fi
