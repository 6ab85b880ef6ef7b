#!/usr/bin/env bash
# A capture split into segments (tools/split-capture.sh on GNU parallel):
# the same span with 1 job and with JOBS (default 2) local jobs, each from
# a clean folder, and the plan's makespan model for 8 and 32 machines over
# the whole production at 1920x1080 and 60 fps. Prints
#   capture farm: jobs=<n> seconds=<s> speedup=<serial/parallel>
#                 makespan_model_8=<s> makespan_model_32=<s>
# where seconds are those of the run with JOBS jobs (plan, segments and
# join) and the models are the plan's estimate of its longest segment,
# pre-roll included, plus the join. Further arguments go to the capture
# (default: --start 10 --end 12 --fps 30 --size 640x360).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--start 10 --end 12 --fps 30 --size 640x360)

# Wall seconds of one split capture with $1 jobs.
timed() {
  local dir="$work/jobs$1"
  mkdir -p "$dir"
  local start end
  start=$(date +%s.%N)
  "$root/tools/split-capture.sh" "$dir/farm.mp4" --jobs "$1" "${options[@]}" \
    >"$dir/out" 2>"$dir/err" || { cat "$dir/err" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

# The plan's makespan model for $1 machines.
model() {
  "$root/build/vessels" --capture-plan "$1" --capture "$work/model$1.mp4" --size 1920x1080 \
    --fps 60 2>&1 >/dev/null | sed -n 's/.* makespan_model=\([0-9.]*\) .*/\1/p'
}

serial="$(timed 1)"
parallel="$(timed "$jobs")"
m8="$(model 8)"
m32="$(model 32)"
awk -v j="$jobs" -v s="$serial" -v p="$parallel" -v m8="$m8" -v m32="$m32" 'BEGIN {
  printf "capture farm: jobs=%d seconds=%.2f speedup=%.2f makespan_model_8=%.0f makespan_model_32=%.0f\n",
    j, p, s / p, m8, m32 }'
