#!/usr/bin/env bash
# Installs the node packages of the test tools (graphql-js for checking the catalogue
# documents) from their lock files, when they are missing or older than the lock.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in tests/tools/*/; do
  [ -f "$tool/package-lock.json" ] || continue
  if [ ! -f "$tool/node_modules/.package-lock.json" ] || [ "$tool/package-lock.json" -nt "$tool/node_modules/.package-lock.json" ]; then
    npm ci --prefix "$tool" --no-audit --no-fund --silent
  fi
done
