#!/usr/bin/env bash
# Makes the demo library folder (once) against a short-lived ketra-services on 127.0.0.1.
# Usage: make-demo-library-with-services.sh BIN_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f demo-media/library/.complete ] && exit 0
source tools/start-services.sh
port=8948
start_services "$1" "$port" "$(mktemp -t ketra-services-XXXX.out)"
bash tools/make-demo-library.sh demo-media/library "http://127.0.0.1:$port/graphql"
