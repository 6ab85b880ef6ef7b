#!/usr/bin/env bash
# Same set-up as run.sh, then the whole test suite headless: its own Xvfb,
# Mesa's software rasteriser and SDL's dummy audio driver.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy
cd build
# -noreset: by default the server resets whenever its last client leaves, and
# a test connecting in that moment finds no display.
exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j2 "$@"
