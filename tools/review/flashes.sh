#!/usr/bin/env bash
# Brightness review of the whole track: captures it at 320x180 and 10
# frames a second and prints, per scene window, the mean luma, the black
# level (2nd percentile of luma) and the longest run of frames with more
# than half the pixels clipped (luma >= 250); draws the track as one
# picture: mean luma (yellow), black level (blue) and clipped share (red)
# over time, runs of clipped frames longer than 0.5 s marked red along the
# top, the scene windows as bands with their names, thumbnails under it.
#   tools/review/flashes.sh [--compo] [OUT_DIR]     (default: build-review)
# Writes OUT_DIR/flashes-<variant>.png and .txt; keeps the frames in
# OUT_DIR/frames-<variant> and reuses them (with the span they were captured
# for) on the next run unless FRESH=1.
# START=<T0> END=<T1> capture only that span (DemoTime, patterns).
# Needs the main build (tools/setup.sh) and ImageMagick (installed when
# missing). Do not commit the output.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
variant=final
flags=()
if [ "${1:-}" = --compo ]; then
  variant=compo
  flags=(--compo)
  shift
fi
out="${1:-$root/build-review}"
fps=10
if ! command -v convert >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends imagemagick
fi
cmake --build "$root/build" -j2 --target vessels flashreview >/dev/null
mkdir -p "$out"
frames="$out/frames-$variant"
span=()
[ -n "${START:-}" ] && span+=(--start "$START")
[ -n "${END:-}" ] && span+=(--end "$END")
if [ "${FRESH:-0}" = 1 ] || [ ! -e "$frames/frame000000.png" ]; then
  rm -rf "$frames"
  export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
  nice "$root/build/vessels" --capture "$frames/" --size 320x180 --fps "$fps" \
    "${span[@]}" "${flags[@]}" >/dev/null
  echo "${START:-0}" >"$frames/start"
fi
graph="$out/flashes-$variant.png"
"$root/build/tools/review/flashreview" "$frames" "$fps" "$graph" "$(cat "$frames/start")" |
  tee "$out/flashes-$variant.txt"
# The window names along the top of the graph, and a title above it.
# Names alternate between two lines, so that short windows' names do not overlap.
args=()
row=0
while read -r x name; do
  args+=(-annotate "+$x+$((20 + 14 * row))" "$name")
  row=$((1 - row))
done <"$graph.labels"
convert "$graph" -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 11 \
  -fill '#e0e0e0' "${args[@]}" \
  -gravity north -background '#101010' -splice 0x18 \
  -annotate +0+2 "$variant: mean luma (yellow), black level (blue), clipped share (red), runs over 0.5 s (top)" \
  "$graph"
rm -f "$graph.labels"
echo "wrote $graph"
