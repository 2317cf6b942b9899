#!/usr/bin/env bash
# Starts ketra-services on 127.0.0.1 and the app against it; closing the window stops the services.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/start-services.sh
bin="$1"
shift
log=$(mktemp -t ketra-services-XXXX.log)
start_services "$bin" 8947 "$log.out" --log "$log"
bash tools/make-demo-library.sh demo-media/library http://127.0.0.1:8947/graphql || echo "the demo library folder was not made"
"$bin/ketra" --config config/demo.json "$@"
