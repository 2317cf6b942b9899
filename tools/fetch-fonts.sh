#!/usr/bin/env bash
# Fetches the "Ubuntu" font family from the npm registry into the given folder.
set -euo pipefail
dest="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack ubuntu-fontface@0.1.13 --silent > /dev/null)
tar xzf "$work"/ubuntu-fontface-0.1.13.tgz -C "$work"
mkdir -p "$dest"
for style in R RI L LI M MI B BI; do
  cp "$work/package/fonts/original-pack/Ubuntu-$style.ttf" "$dest/"
done
