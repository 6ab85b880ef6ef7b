#!/bin/sh
# Renders a contact sheet of every model (two views each, lit, with a
# checker over the texture coordinates) to a PNG for review.
#   tools/models/contact_sheet.sh [output.png]     (default: build-models/models.png)
# Builds modelgen and modelsheet in build-models, regenerates the models
# into a temporary directory and renders under Xvfb.
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-models/models.png}
build=${BUILD_DIR:-$root/build-models}
need=""
command -v xvfb-run >/dev/null 2>&1 || need="$need xvfb xauth"
command -v cmake >/dev/null 2>&1 || need="$need cmake"
if [ -n "$need" ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y $need
fi
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target modelgen modelsheet -j2 >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/tools/models/modelgen" "$dir"
LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tools/models/modelsheet" "$dir" "$out"
