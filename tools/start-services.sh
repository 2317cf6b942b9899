# Sourced: start_services BIN_DIR PORT OUT [ARGS...] starts ketra-services on 127.0.0.1:PORT with
# the demo media (its output in OUT), stops it when the calling script exits, and waits until it
# listens; fails with its output when it never does.
start_services() {
  local bin="$1" port="$2" out="$3"
  shift 3
  "$bin/ketra-services" --port "$port" --data demo-media "$@" > "$out" 2>&1 &
  services=$!
  trap 'kill "$services" 2> /dev/null || true' EXIT
  for _ in $(seq 1 100); do
    grep -q "listening on" "$out" 2> /dev/null && return 0
    sleep 0.1
  done
  cat "$out"
  echo "ketra-services did not start"
  return 1
}
