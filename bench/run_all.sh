#!/usr/bin/env bash
# Every benchmark in one go, one line per figure as "name: key=value ...":
#   setup:              set-up time beside decoding and uploading its JPEGs
#   scene <name>:       frame rate (fused passes, and the reference passes'
#                       beside), our CPU time per frame at 640 x 360, and the
#                       CPU time of all threads per frame both ways
#   profile calibration: the scene profile's samples beside the CPU clock
#   particle sort <n>:  radix depth sort beside std::stable_sort
#   particle quads:     the quad builders for 20,000 particles
#   particle shadow:    the shrine's shadow beside one brute-force leaf
#   clock:              jitter and drift of the demo clock
#   texfilters:         mip-map builder and blur atlas beside GLU
#   capture:            capture speed over a span of the production (the
#                       reference passes' realtime factor beside)
#   capture farm:       the span split over 2 local jobs against 1, and the
#                       plan's makespan model for 8 and 32 machines
#   memory:             peak resident memory of a full fixed-rate run
# The benchmarks' own reports go to a log (its path is printed at the end).
# Needs the main build (tools/setup.sh); starts its own Xvfb unless a
# DISPLAY is set. RUNS (default 3) sets the runs of the set-up and scene
# benchmarks, MEMORY_FPS the frame rate of the memory run. The loop soak
# (build/bench/soak_bench under xvfb-run) takes about 15 minutes and is not
# run here.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bench="$root/build/bench"
runs="${RUNS:-3}"
log="$(mktemp /tmp/vessels-bench-XXXXXX.log)"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
if [ -z "${DISPLAY:-}" ] && [ -z "${VESSELS_BENCH_XVFB:-}" ]; then
  export VESSELS_BENCH_XVFB=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi
cd "$root"

# Runs a benchmark, keeping its whole report in the log; prints its stdout.
run() {
  echo "== $*" >>"$log"
  "$@" 2>>"$log" | tee -a "$log"
}

run "$bench/setup_bench" "$runs" | grep '^setup: '
run "$bench/scenes_bench" "$runs" | grep -E '^(scene |profile calibration: )'

# Google benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,...
run "$bench/particles_bench" --benchmark_format=csv --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true | awk -F, '
  $1 ~ /_median"?$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    t = $4; unit = $5; gsub(/"/, "", unit)
    ms = unit == "ns" ? t / 1e6 : unit == "us" ? t / 1e3 : unit == "ms" ? t : t * 1e3
    cpu[name] = ms
  }
  END {
    for (n in cpu) if (n ~ /^BM_RadixSort\//) {
      arg = substr(n, length("BM_RadixSort/") + 1)
      std = cpu["BM_StdStableSort/" arg]
      printf "particle sort %s: radix_ms=%.3f stable_sort_ms=%.3f ratio=%.2f\n", arg, cpu[n], std, std / cpu[n]
    }
    if ("BM_ParticleQuads" in cpu) printf "particle quads: ms=%.3f sprite_ms=%.3f\n", cpu["BM_ParticleQuads"], cpu["BM_SpriteQuads"]
    s = cpu["BM_ParticleShadow"]; b = cpu["BM_ShadowLeafBruteForce"]
    printf "particle shadow: shadow_ms=%.3f brute_force_ms=%.3f ratio=%.2f\n", s, b, b / s
  }' | sort

run "$bench/clock_bench" | grep '^clock: '

run "$bench/texfilters_bench" | awk '/^moskBuildMipmaps .* ms, / {
  gsub(/,/, ""); printf "texfilters: mipmaps_ms=%s blur_atlas_ms=%s glu_mipmaps_ms=%s ratio=%s\n", $2, $5, $8, $12 }'

if command -v ffmpeg >/dev/null; then
  # The same span through the reference passes, its factor beside.
  fused="$(run "$root/bench/capture_bench.sh" --start 10 --end 14 | grep '^capture: ')"
  reference="$(run "$root/bench/capture_bench.sh" --start 10 --end 14 --reference-passes |
    grep '^capture: ')"
  echo "$fused reference_realtime_factor=${reference##*realtime_factor=}"
  if command -v parallel >/dev/null; then
    run "$root/bench/capture_farm_bench.sh" | grep '^capture farm: '
  fi
fi

# Peak resident memory of the whole production on the fixed-rate clock at
# 640 x 360, from the start to the last frame of the track, at MEMORY_FPS
# frames a second (default 10: every scene and state is reached, at a third
# of the 30 frames/s run's time).
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
end="$("$root/build/vessels" --frame 1000 --out "$work/x.png" 2>&1 |
  sed -n 's/.*past the end of the track (DemoTime \([0-9.]*\)).*/\1/p' || true)"
last="$(awk -v e="$end" 'BEGIN { printf "%.3f", e - 0.01 }')"
echo "== memory: --frame $last --from 0 (track end $end)" >>"$log"
"$root/build/vessels" --frame "$last" --from 0 --fps "${MEMORY_FPS:-10}" --size 640x360 --out "$work/x.png" \
  >>"$log" 2>&1 &
pid=$!
# VmHWM only grows: its last reading is the peak, short of the shutdown.
peak_kb=0
while kill -0 "$pid" 2>/dev/null; do
  kb="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)"
  [ -n "$kb" ] && peak_kb="$kb"
  sleep 0.2
done
wait "$pid"
awk -v kb="$peak_kb" 'BEGIN { printf "memory: peak_rss_mb=%.1f\n", kb / 1024 }'
echo "log: $log" >&2
