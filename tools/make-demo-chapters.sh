#!/usr/bin/env bash
# Makes the demo episode with chapters named the way a release names them (a recap, the opening,
# the episode's parts, the ending and the next episode's preview), from the demo stream.
# Usage: make-demo-chapters.sh OUT   (OUT/media/demo.mp4 must exist)
set -euo pipefail
out="$1"
src="$out/media/demo.mp4"
[ -s "$src" ] || { echo "make-demo-chapters: $src is missing"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chapter() {  # chapter START_MS END_MS TITLE
  printf '[CHAPTER]\nTIMEBASE=1/1000\nSTART=%s\nEND=%s\ntitle=%s\n' "$1" "$2" "$3"
}
{
  echo ';FFMETADATA1'
  chapter 0 3000 'Recap'
  chapter 3000 10000 'Opening'
  chapter 10000 16000 'Part A'
  chapter 16000 21000 'Part B'
  chapter 21000 27000 'Ending'
  chapter 27000 30000 'Next Episode Preview'
} > "$work/chapters.txt"
ffmpeg -hide_banner -loglevel error -y -i "$src" -i "$work/chapters.txt" -map 0 -map_metadata 1 -map_chapters 1 \
  -c copy "$work/chapters.mkv"
mv "$work/chapters.mkv" "$out/media/chapters.mkv"
