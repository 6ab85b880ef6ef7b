#!/usr/bin/env bash
# Configures and builds the sanitizer build of the demo in build-asan/:
# AddressSanitizer and UndefinedBehaviorSanitizer, the demo alone (no tools,
# tests or benchmarks; it reads the data the main build made). Incremental:
# run again after every change; the sanitizer sweep test runs it itself.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build-asan/CMakeCache.txt ]; then
  cmake -S . -B build-asan -DVESSELS_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${launcher[@]}" >/dev/null
fi
cmake --build build-asan -j"$(nproc)" --target vessels
