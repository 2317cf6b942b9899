#!/usr/bin/env bash
# Generates the demo media with several tracks: an HLS stream whose audio comes in two renditions
# (Japanese and English), and an MKV with two titled audio tracks, a styled and positioned ASS
# track and an SRT track. Usage: make-demo-tracks.sh OUT (OUT/media/demo.mp4 must exist).
set -euo pipefail
out="$1"
src="$out/media/demo.mp4"
dual="$out/media/dual"
rm -rf "$dual" && mkdir -p "$dual"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
hls() {  # hls INPUT MAP SEGMENTS PLAYLIST
  ff -i "$1" -map "$2" -c copy -f hls -hls_time 4 -hls_playlist_type vod -hls_segment_filename "$dual/$3%03d.ts" "$dual/$4"
}

# The second language is another tone, so that a switch of track is heard.
ff -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=30" -c:a aac -b:a 64k "$dual/en.m4a"
hls "$src" 0:v v video.m3u8
hls "$src" 0:a ja ja.m3u8
hls "$dual/en.m4a" 0:a en en.m3u8
rm -f "$dual/en.m4a"
cat > "$dual/index.m3u8" <<'M3U'
#EXTM3U
#EXT-X-VERSION:3
#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID="audio",NAME="Japanese",LANGUAGE="jpn",DEFAULT=YES,AUTOSELECT=YES,URI="ja.m3u8"
#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID="audio",NAME="English",LANGUAGE="eng",DEFAULT=NO,AUTOSELECT=YES,URI="en.m3u8"
#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360,CODECS="avc1.64001e,mp4a.40.2",AUDIO="audio"
video.m3u8
M3U

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/signs.ass" <<'ASS'
[Script Info]
ScriptType: v4.00+
PlayResX: 640
PlayResY: 360
WrapStyle: 0

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Dialogue,Ubuntu,26,&H0000E6FF,&H000000FF,&H00301000,&H80000000,-1,0,0,0,100,100,0,0,1,2.5,1,2,20,20,22,1
Style: Sign,Ubuntu,22,&H00FFFFFF,&H000000FF,&H00A02060,&H00000000,-1,0,0,0,100,100,1,-8,3,4,0,7,10,10,10,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:00.20,0:00:11.80,Sign,,0,0,0,,{\pos(40,40)}RIVER STATION
Dialogue: 0,0:00:00.40,0:00:05.00,Dialogue,,0,0,0,,{\i1}The lanterns are lit along the river.{\i0}
Dialogue: 0,0:00:05.40,0:00:11.60,Dialogue,,0,0,0,,Then we leave at dawn,\N{\c&H00FF9F40&}before the tide turns.
ASS
cat > "$work/dialogue.srt" <<'SRT'
1
00:00:00,400 --> 00:00:05,000
Las linternas brillan junto al río.

2
00:00:05,400 --> 00:00:11,600
Salimos al amanecer.
SRT
ff -i "$src" -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=12" -i "$work/signs.ass" -i "$work/dialogue.srt" \
  -t 12 -map 0:v -map 0:a -map 1:a -map 2 -map 3 -c:v copy -c:a aac -b:a 64k -c:s:0 ass -c:s:1 srt \
  -metadata:s:a:0 language=jpn -metadata:s:a:0 title="Original" \
  -metadata:s:a:1 language=eng -metadata:s:a:1 title="Dub" \
  -metadata:s:s:0 language=eng -metadata:s:s:0 title="Signs & Songs" \
  -metadata:s:s:1 language=spa \
  -disposition:s:0 default -disposition:s:1 0 "$out/media/tracks.mkv"
