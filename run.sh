#!/usr/bin/env bash
# Builds the demo (installing what is missing), generates its data, runs it.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh demo
exec build/vessels "$@"
