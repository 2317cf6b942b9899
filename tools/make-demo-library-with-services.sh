#!/usr/bin/env bash
# Makes the demo library folder (once) against a short-lived ketra-services on 127.0.0.1.
# Usage: make-demo-library-with-services.sh BIN_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f demo-media/library/.complete ] && exit 0
bin="$1"
port=8948
out=$(mktemp -t ketra-services-XXXX.out)
"$bin/ketra-services" --port "$port" --data demo-media > "$out" 2>&1 &
services=$!
trap 'kill "$services" 2> /dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$out" 2> /dev/null && break
  sleep 0.1
done
bash tools/make-demo-library.sh demo-media/library "http://127.0.0.1:$port/graphql"
