#!/usr/bin/env bash
# Runs ctest headless under Xvfb; fails on any failed test.
set -euo pipefail
build="$1"
cd "$build"
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j 2 --timeout 900
