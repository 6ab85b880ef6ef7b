#!/usr/bin/env bash
# Builds everything (installing what is missing), generates the data, runs the demo.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
exec build/vessels "$@"
