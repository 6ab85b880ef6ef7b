#!/usr/bin/env bash
# Review pictures of the track (not part of the build, never committed):
#   <out>/veruvad-spectrogram.png  spectrogram of data/veruvad.mp3
#   <out>/veruvad-envelope.png     the four sync envelope channels over
#                                  DemoTime, scene windows marked, with the
#                                  overlay layer's threshold on channel 1
# and the loudness and true peak of the track (ffmpeg's ebur128 filter).
# Usage: tools/track/review.sh [out-dir]   (default: build-review/)
set -euo pipefail
cd "$(dirname "$0")/../.."
out="${1:-build-review}"
track="${TRACK:-data/veruvad.mp3}"
table="${TABLE:-data/veruvad.sync}"

need=()
command -v ffmpeg >/dev/null || need+=(ffmpeg)
command -v gnuplot >/dev/null || need+=(gnuplot-nox)
command -v python3 >/dev/null || need+=(python3)
if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
[ -f "$track" ] || { echo "review: $track missing (build the data target first)" >&2; exit 1; }
mkdir -p "$out"

ffmpeg -hide_banner -loglevel error -y -i "$track" \
  -lavfi "showspectrumpic=s=1920x640:legend=1:scale=log:fscale=log" "$out/veruvad-spectrogram.png"
echo "review: $out/veruvad-spectrogram.png"

ffmpeg -hide_banner -nostats -i "$track" -af ebur128=peak=true -f null - 2>&1 |
  sed -n '/Summary:/,$p' | grep -E 'I:|LRA:|Peak:' | sed 's/^ */review: /'

if [ ! -f "$table" ]; then
  echo "review: $table missing, no envelope plot" >&2
  exit 0
fi
# Table rows (4 float32 each, 40 ms apart) as text: DemoTime c0 c1 c2 c3.
python3 - "$table" > "$out/veruvad-envelope.txt" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
for r in range(len(data) // 16):
    c = struct.unpack_from('<4f', data, 16 * r)
    print('%.5f %g %g %g %g' % (r * 40.0 / 60000.0 * 146.0 / 16.0, *c))
EOF

gnuplot <<EOF
set terminal pngcairo size 1920,1200 font ",10"
set output "$out/veruvad-envelope.png"
set multiplot layout 4,1 title "veruvad.sync over DemoTime (scene windows shaded)"
set lmargin 12
set xrange [0:49]
set xtics 1
set grid xtics
set style rect fc rgb "#e8e8f4" fs solid 1.0 noborder
# Alternate shading for the director's scene windows.
set object 1 rect from 7.25, graph 0 to 13, graph 1 behind
set object 2 rect from 15.7, graph 0 to 16.5, graph 1 behind
set object 3 rect from 18, graph 0 to 23, graph 1 behind
set object 4 rect from 27, graph 0 to 31, graph 1 behind
set object 5 rect from 41.5, graph 0 to 46.5, graph 1 behind
set label 1 "tunnel" at 0.2, graph 0.9
set label 2 "flight" at 7.4, graph 0.9
set label 3 "blast" at 13.1, graph 0.9
set label 4 "sentinel" at 16.6, graph 0.9
set label 5 "sea" at 18.1, graph 0.9
set label 6 "tube" at 23.1, graph 0.9
set label 7 "machine" at 27.1, graph 0.9
set label 8 "walker" at 31.1, graph 0.9
set label 9 "shrine" at 41.6, graph 0.9
set label 10 "outro" at 46.6, graph 0.9
set ylabel "channel 0"
plot "$out/veruvad-envelope.txt" using 1:2 with lines lc rgb "#803000" notitle
set ylabel "channel 1"
plot "$out/veruvad-envelope.txt" using 1:3 with lines lc rgb "#803000" notitle, \
     (x > 31.5 && x < 46.5 ? 1.65 + 0.0875 * (x - 31.5) : 1/0) lc rgb "red" title "overlay threshold"
set ylabel "channel 2"
plot "$out/veruvad-envelope.txt" using 1:4 with lines lc rgb "#803000" notitle
set ylabel "channel 3"
plot "$out/veruvad-envelope.txt" using 1:5 with lines lc rgb "#803000" notitle, \
     "$out/veruvad-envelope.txt" using 1:(\$2 - \$3 + \$5 * \$4 >= 13 ? \$5 : 1/0) with points pt 7 ps 0.4 lc rgb "blue" title "syncValue >= 13"
unset multiplot
EOF
echo "review: $out/veruvad-envelope.png"
