#!/usr/bin/env bash
# Draws the loading animation (src/qml/assets/loading.gif): three dots bouncing in turn.
set -euo pipefail
out="${1:-src/qml/assets/loading.gif}"
frames=16
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for ((f = 0; f < frames; f++)); do
  cmd=(convert -size 64x64 xc:none)
  for d in 0 1 2; do
    # each dot rises during its own part of the cycle
    y=$(awk -v f="$f" -v d="$d" -v n="$frames" 'BEGIN { p = f / n - d / 6; p = p - int(p); if (p < 0) p += 1;
      h = (p < 0.5) ? sin(p * 2 * 3.14159265) : 0; printf "%.1f", 40 - 16 * h }')
    x=$((14 + d * 18))
    colour="#6668AB"
    [ "$d" = 1 ] && colour="#FF9881"
    cmd+=(-fill "$colour" -draw "circle $x,$y $((x + 6)),$y")
  done
  "${cmd[@]}" "$tmp/$(printf %02d "$f").png"
done
convert -delay 6 -loop 0 -dispose background "$tmp"/*.png "$out"
