#!/usr/bin/env bash
# Builds and runs every benchmark under Xvfb; figures go to stdout.
set -euo pipefail
build="$1"
cmake --build "$build" -j "$(nproc)" --target all $(cmake --build "$build" --target help | awk -F: '/^bench_/{print $1}' | tr '\n' ' ') > /dev/null
for bench in "$build"/bin/bench_*; do
  case "$(basename "$bench")" in bench_empty_window) continue ;; esac
  echo "== $(basename "$bench")"
  xvfb-run -a -s "-screen 0 1280x800x24" "$bench"
done
