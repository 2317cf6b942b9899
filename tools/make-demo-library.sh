#!/usr/bin/env bash
# Makes the demo library folder: short episodes cut from the demo stream, named the way releases
# are, after titles of the running demo catalogue. Includes a series of bare-numbered files in a
# folder named for it, a file whose name matches no title, and a file with an ASS track.
# Usage: make-demo-library.sh OUT GRAPHQL_URL   (does nothing when OUT is complete)
set -euo pipefail
out="$1"
url="$2"
src="$(dirname "$out")/media/demo.mp4"
[ -f "$out/.complete" ] && exit 0
[ -s "$src" ] || { echo "make-demo-library: $src is missing (make media)"; exit 1; }

query='{"query":"{ Page(page: 1, perPage: 8) { media(type: ANIME, sort: [ID]) { title { romaji } seasonYear } } }"}'
answer=$(curl -sf --max-time 10 -H 'Content-Type: application/json' -d "$query" "$url")
mapfile -t titles < <(jq -r '.data.Page.media[].title.romaji | gsub("/"; " ")' <<< "$answer")
mapfile -t years < <(jq -r '.data.Page.media[].seasonYear' <<< "$answer")
[ "${#titles[@]}" -ge 4 ] || { echo "make-demo-library: the catalogue gave too few titles"; exit 1; }

rm -rf "$out"
mkdir -p "$out"
cut() {  # cut OUTPUT START
  mkdir -p "$(dirname "$1")"
  ffmpeg -hide_banner -loglevel error -y -ss "$2" -t 4 -i "$src" -c copy "$1"
}

for n in 01 02 03; do
  cut "$out/${titles[0]}/[Lanternfish] ${titles[0]} - $n [1080p][3F9A0C$n].mkv" "$((10#$n * 4))"
done
for n in 01 02; do
  cut "$out/${titles[1]} (${years[1]})/$n.mkv" "$((10#$n * 4))"
done
dotted="${titles[2]// /.}"
cut "$out/$dotted.S01E01.1080p.WEB.H264-NOVA.mkv" 0
cut "$out/[Orchid] Quokka Parade of the Zzyzx Dunes - 01 [720p].mkv" 8

cat > "$out/.track.ass" <<'ASS'
[Script Info]
ScriptType: v4.00+
PlayResX: 640
PlayResY: 360

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,Ubuntu,28,&H0000FFFF,&H000000FF,&H00200000,&H80000000,-1,0,0,0,100,100,0,0,1,2,1,2,20,20,24,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:00.30,0:00:03.80,Default,,0,0,0,,{\i1}The lanterns are lit along the river.{\i0}
ASS
ffmpeg -hide_banner -loglevel error -y -ss 12 -t 4 -i "$src" -i "$out/.track.ass" -map 0 -map 1 -c copy -c:s ass \
  "$out/[Mossy Subs] ${titles[3]} - 01 [720p].mkv"
# The same text as a subtitle file beside an episode, of its name: the player loads it with the file.
cp "$out/.track.ass" "$out/${titles[1]} (${years[1]})/01.ass"
rm -f "$out/.track.ass"
touch "$out/.complete"
