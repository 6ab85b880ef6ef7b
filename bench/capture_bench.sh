#!/usr/bin/env bash
# Capture speed: renders the production (by default the whole track) at
# 640x360 and 30 fps into a temporary .mp4 through ffmpeg and prints
#   capture: frames=<n> seconds=<s> fps=<f> realtime_factor=<x>
# where seconds are those of rendering and encoding (the set-up is not
# counted) and realtime_factor is the captured length over them. Further
# arguments go to the capture, e.g. --start 60s --end 80s for 20 s of it.
# Renders on Mesa's llvmpipe; with no DISPLAY through SDL's offscreen driver.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
if ! "$root/build/vessels" --capture "$work/bench.mp4" --size 640x360 --fps 30 "$@" \
    >"$work/out" 2>"$work/err"; then
  cat "$work/err" >&2
  exit 1
fi
# "captured N frames (S s of the production) in T s: ..."
awk '/^captured / {
  n = $2; span = substr($4, 2); t = $10
  printf "capture: frames=%d seconds=%.2f fps=%.2f realtime_factor=%.3f\n", n, t, n / t, span / t
}' "$work/out"
