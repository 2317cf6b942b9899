#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks its control data names what it needs.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" -D CPACK_STRIP_FILES=OFF -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip > "$out/cpack.log") \
  || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/ketra_*_amd64.deb)"
name="$(basename "$deb")"
[[ "$name" =~ ^ketra_[0-9]+\.[0-9]+\.[0-9]+_amd64\.deb$ ]] || { echo "unexpected file name: $name"; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
status=0
for needed in libc6 libqt6core6 libqt6gui6 libqt6qml6 libqt6quick6 libqt6network6 libqt6sql6 libmpv2 \
              libqt6sql6-sqlite qml6-module-qtquick-controls qt6-qpa-plugins; do
  grep -Eq "(^|, )$needed( |,|$)" <<< "$depends" || { echo "Depends lacks $needed"; status=1; }
done
# Every QML module set-up installs, the test-only one aside, is one the installed app needs too.
for needed in $(grep -o 'qml6-module-[a-z0-9-]*' "$(dirname "$0")/debian-packages.txt" | grep -v '^qml6-module-qttest$'); do
  grep -Eq "(^|, )$needed( |,|$)" <<< "$depends" || { echo "Depends lacks $needed"; status=1; }
done
listing="$(dpkg-deb -c "$deb")"
for file in ./usr/bin/ketra ./usr/share/applications/ketra.desktop ./usr/share/ketra/ketra.json; do
  grep -q " $file\$" <<< "$listing" || { echo "package lacks ${file#.}"; status=1; }
done
exit "$status"
