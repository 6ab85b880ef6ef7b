#!/usr/bin/env bash
# Contact sheet of the review frames: the frames the scene tests look at
# (title, each scene, the flashes, the end), one still each at 320x180,
# rendered as after a seek, named by DemoTime.
#   tools/review/frames.sh [--compo] [OUT.png]   (default: build-review/frames-<variant>.png)
# DATA=<dir> renders from another data folder (e.g. a copy of an older one).
# Needs the main build (tools/setup.sh) and ImageMagick. Do not commit the output.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
variant=final
flags=()
if [ "${1:-}" = --compo ]; then
  variant=compo
  flags=(--compo)
  shift
fi
out="${1:-$root/build-review/frames-$variant.png}"
[ -n "${DATA:-}" ] && flags+=(--data "$DATA")
times=(0.5 3 6.2 7.6 9 13.2 15.75 16.1 16.3 16.45 17 17.95 18.5 23.1 25.5 27.1 27.3 29.3
  30.9 33.5 35 43.05 46 47 47.5)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
files=()
for t in "${times[@]}"; do
  nice "$root/build/vessels" --frame "$t" --out "$work/$t.png" --size 320x180 "${flags[@]}" \
    >/dev/null 2>&1
  files+=("$work/$t.png")
done
mkdir -p "$(dirname "$out")"
montage -label 'T %t' "${files[@]}" -tile 5x -geometry 320x180+3+3 -background '#202020' \
  -fill '#e0e0e0' -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 12 "$out"
echo "wrote $out"
