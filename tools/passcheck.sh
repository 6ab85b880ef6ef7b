#!/usr/bin/env bash
# The fused director passes against the fixed-function reference
# (--reference-passes) over the whole timeline: captures a frame every 1/4
# pattern at 640x360 each way, in the final and the compo variant, and
# prints for each variant
#   passcheck <variant>: frames=<n> lowest_psnr=<dB> at T <t> below_45=<n>
# (PSNR over RGB; the fused passes are held to 45 dB). The timeline is
# captured in spans of SPAN patterns (default 10), each way from the same
# start, so that both ways render the same frames from the same states.
# Every frame's PSNR goes to a log whose path is printed at the end. Needs
# the main build (tools/setup.sh); starts its own Xvfb unless a DISPLAY is
# set. STEP=<patterns> changes the spacing, SIZE=<WxH> the picture size.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
step="${STEP:-0.25}"
span="${SPAN:-10}"
size="${SIZE:-640x360}"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
if [ -z "${DISPLAY:-}" ] && [ -z "${VESSELS_PASSCHECK_XVFB:-}" ]; then
  export VESSELS_PASSCHECK_XVFB=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi
vessels="$root/build/vessels"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$(mktemp /tmp/vessels-passcheck-XXXXXX.log)"
# The track's end, from the single-frame render's report of a time past it.
end="$("$vessels" --frame 1000 --out "$work/x.png" 2>&1 |
  sed -n 's/.*past the end of the track (DemoTime \([0-9.]*\)).*/\1/p' || true)"
# One pattern is 16 beats at 146 beats a minute: a frame every STEP
# patterns is a rate of 146 / (960 STEP) frames a second.
fps="146/$(awk -v s="$step" 'BEGIN { printf "%g", 960 * s }')"
for variant in final compo; do
  flags=()
  [ "$variant" = compo ] && flags=(--compo)
  for from in $(awk -v e="$end" -v s="$span" 'BEGIN { for (t = 0; t < e; t += s) print t }'); do
    # The last span runs to the track's end.
    upto=(--end "$(awk -v f="$from" -v s="$span" 'BEGIN { print f + s }')")
    awk -v f="$from" -v s="$span" -v e="$end" 'BEGIN { exit !(f + s >= e) }' && upto=()
    for path in fused reference; do
      extra=()
      [ "$path" = reference ] && extra=(--reference-passes)
      echo "== $variant $path: --capture --start $from ${upto[*]} --fps $fps --size $size" >>"$log"
      "$vessels" --capture "$work/$path/" --start "$from" "${upto[@]}" --fps "$fps" \
        --size "$size" "${flags[@]}" "${extra[@]}" >>"$log" 2>&1
    done
    "$root/build/tools/passcheck/passcheck" "$work/fused" "$work/reference" "$from" "$step" |
      sed "s/^/$variant /" >>"$log"
    rm -rf "$work/fused" "$work/reference"
  done
  awk -v v="$variant" '$1 == v && $2 == "frame" {
      split($6, p, "="); n++
      value = p[2] == "inf" ? 1e9 : p[2] + 0  # equal pictures
      if (n == 1 || value < low) { low = value; at = $5 }
      below += value < 45
    }
    END { printf "passcheck %s: frames=%d lowest_psnr=%.2f at T %s below_45=%d\n", v, n, low, at, below }' "$log"
done
echo "log: $log" >&2
