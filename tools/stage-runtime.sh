#!/usr/bin/env bash
# Puts the fonts and the default settings beside the executables.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1"
mkdir -p "$bin/fonts" "$bin/config"
cp -u .deps/fonts/*.ttf "$bin/fonts/" 2>/dev/null || true
cp -u config/ketra.json "$bin/config/ketra.json"
