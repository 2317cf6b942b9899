#!/usr/bin/env bash
# Runs the fuzz targets for a bounded time, then ctest headless under Xvfb; fails on any
# crash or failed test.
set -euo pipefail
build="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
FUZZ_SECONDS="${FUZZ_SECONDS:-20}" FUZZ_BUILD="$root/build-fuzz" bash "$root/tools/run-fuzzers.sh"
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j 2 --timeout 900
