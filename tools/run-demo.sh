#!/usr/bin/env bash
# Starts ketra-services on 127.0.0.1 and the app against it; closing the window stops the services.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$1"
log=$(mktemp -t ketra-services-XXXX.log)
"$bin/ketra-services" --port 8947 --data demo-media --log "$log" > "$log.out" 2>&1 &
services=$!
trap 'kill "$services" 2> /dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$log.out" 2> /dev/null && break
  sleep 0.1
done
grep -q "listening on" "$log.out" || { cat "$log.out"; echo "ketra-services did not start"; exit 1; }
bash tools/make-demo-library.sh demo-media/library http://127.0.0.1:8947/graphql || echo "the demo library folder was not made"
"$bin/ketra" --config config/demo.json "$@"
