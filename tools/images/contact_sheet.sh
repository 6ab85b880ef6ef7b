#!/usr/bin/env bash
# Writes a contact sheet of every generated image with its name, for review.
#   tools/images/contact_sheet.sh [DATA_DIR] [OUTPUT.png]
# Needs ImageMagick's montage; installs it when missing. Do not commit the PNG.
set -euo pipefail
cd "$(dirname "$0")/../.."
data=${1:-data}
out=${2:-contact_sheet.png}

if ! command -v montage >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends imagemagick
fi

shopt -s nullglob
files=("$data"/*.jpg "$data"/*.bmp)
if ((${#files[@]} == 0)); then
  echo "no images in $data (build the data target first)" >&2
  exit 1
fi
# Tiles keep each picture's aspect; names under each tile.
montage -label '%f\n%wx%h' "${files[@]}" -tile 8x -geometry 200x200+6+6 \
  -background '#303030' -fill '#e0e0e0' -pointsize 11 \
  -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$out"
echo "wrote $out"
