#!/usr/bin/env bash
# Installs a build tree into a scratch DESTDIR and checks that every file of a desktop install is there.
set -euo pipefail
build="$1"
dest="$(mktemp -d)"
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr > /dev/null
missing=0
expect() {
  if [[ ! -s "$dest/usr/$1" ]]; then
    echo "missing: /usr/$1"
    missing=1
  fi
}
expect bin/ketra
expect bin/ketra-services
expect share/ketra/ketra.json
expect share/applications/ketra.desktop
expect share/metainfo/io.github.ketra.metainfo.xml
expect share/icons/hicolor/scalable/apps/ketra.svg
for size in 16 32 48 64 128 256; do
  expect "share/icons/hicolor/${size}x${size}/apps/ketra.png"
  actual="$(file -b "$dest/usr/share/icons/hicolor/${size}x${size}/apps/ketra.png" 2>/dev/null || true)"
  [[ "$actual" == *"PNG image data, $size x $size"* ]] || { echo "wrong icon size $size: $actual"; missing=1; }
done
expect share/man/man1/ketra.1.gz
man_text="$(zcat "$dest/usr/share/man/man1/ketra.1.gz")"
grep -qF '\-\-config' <<< "$man_text" || { echo "man page lacks --config"; missing=1; }
grep -q '"anilistGraphqlUrl": "https://graphql.anilist.co/"' "$dest/usr/share/ketra/ketra.json" \
  || { echo "installed settings do not name AniList"; missing=1; }
[[ -x "$dest/usr/bin/ketra" ]] || { echo "ketra is not executable"; missing=1; }
exit "$missing"
