#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, ASan, UBSan) and runs each for a time budget,
# at most FUZZ_JOBS (default 4) at once. Usage: scripts/fuzz.sh [seconds per target] [target...]
# Corpora grow under build/fuzz/corpus/<target>; findings land in build/fuzz/findings/<target>/.
# Exits 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-600}
shift || true
jobs=${FUZZ_JOBS:-4}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_BUILD_JOBS:-4}"
out=build/fuzz
all=(fuzz_decrypt_string fuzz_request fuzz_ranking_reply fuzz_tag_filter fuzz_schedule
  fuzz_vibrations fuzz_audio_project fuzz_scene_audios fuzz_animation fuzz_game_config
  fuzz_run_recording)
targets=("${@:-${all[@]}}")

# The game's own files are the best start for the data-asset loaders.
seed() {
  case $1 in
    fuzz_schedule) echo assets/schedule/*.json fuzz/seeds/fuzz_schedule/* ;;
    fuzz_vibrations) echo assets/vibration/*.json ;;
    fuzz_audio_project) echo assets/audio/tsubaro.audio.json fuzz/seeds/fuzz_audio_project/* ;;
    fuzz_scene_audios) echo assets/audio/scene_audios.json ;;
    fuzz_animation) echo assets/anim/*.json fuzz/seeds/fuzz_animation/* ;;
    fuzz_game_config) echo assets/config/*.json fuzz/seeds/fuzz_game_config/* ;;
    *) echo fuzz/seeds/"$1"/* ;;
  esac
}

run() {
  local t=$1 corpus=$out/corpus/$1 findings=$out/findings/$1
  mkdir -p "$corpus" "$findings"
  # shellcheck disable=SC2046
  cp -n $(seed "$t") "$corpus"/ 2>/dev/null || true
  "$out/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$out/$t.log" 2>&1 </dev/null
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
pids=()
declare -A status
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $t for ${seconds}s"
  (run "$t") &
  pids+=("$!:$t")
done
failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*} t=${entry#*:}
  if wait "$pid"; then status[$t]=clean; else status[$t]=FINDING; failed=1; fi
done
printf '%-22s %-8s %14s %8s %8s\n' target result executions seconds corpus
for t in "${targets[@]}"; do
  log=$out/$t.log
  execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
  secs=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | grep -oE 'in [0-9]+' | grep -oE '[0-9]+' || echo "?")
  printf '%-22s %-8s %14s %8s %8s\n' "$t" "${status[$t]}" "$execs" "$secs" "$(ls "$out/corpus/$t" | wc -l)"
done
exit $failed
