#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds everything
# (the demo, the data generators and their data, the tests and benchmarks).
# With "demo" (run.sh) it builds only what the demo needs: the executable,
# its data and shaders.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
case "${1:-}" in
  "") ;;
  demo) targets=(--target vessels) ;;
  *) echo "usage: tools/setup.sh [demo]" >&2; exit 2 ;;
esac

mapfile -t wanted < <(sed -e 's/#.*//' tools/packages.txt | tr -s ' \t' '\n' | sed '/^$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" "${targets[@]}"
