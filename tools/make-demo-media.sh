#!/usr/bin/env bash
# Generates the demo streams (MP4, HLS, DASH, and those with several tracks) and WebVTT subtitles with ffmpeg.
set -euo pipefail
out="$1"
mkdir -p "$out/media/hls" "$out/media/dash" "$out/subs"
src="$out/media/demo.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=640x360:rate=24:duration=30" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 48 -c:a aac -b:a 64k -shortest -movflags +faststart "$src"
fi
ffmpeg -hide_banner -loglevel error -y -i "$src" -c copy -f hls -hls_time 4 -hls_playlist_type vod \
  -hls_segment_filename "$out/media/hls/seg%03d.ts" "$out/media/hls/index.m3u8"
(cd "$out/media/dash" && ffmpeg -hide_banner -loglevel error -y -i ../demo.mp4 -c copy -f dash \
  -seg_duration 4 -use_template 1 -use_timeline 0 manifest.mpd)
printf '#EXTM3U\nthis is not a playlist\n' > "$out/media/broken.m3u8"

cat > "$out/subs/en.vtt" <<'VTT'
WEBVTT

1
00:00:00.500 --> 00:00:04.000
The lanterns are lit along the river.

2
00:00:04.500 --> 00:00:09.000
Then we leave at dawn,
before the tide turns.

3
00:00:10.000 --> 00:00:15.000
Keep the map dry, whatever happens.

4
00:00:16.000 --> 00:00:29.000
End of the demo episode.
VTT
cat > "$out/subs/es.vtt" <<'VTT'
WEBVTT

00:00:00.500 --> 00:00:04.000
Las linternas brillan junto al río.

00:00:04.500 --> 00:00:09.000
Salimos al amanecer.

00:00:10.000 --> 00:00:29.000
Fin del episodio de demostración.
VTT
cat > "$out/play.html" <<'HTML'
<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>ketra web player</title></head>
<body style="margin:0;background:#000;color:#fff;font-family:sans-serif">
<video id="v" controls autoplay style="width:100%;max-height:100vh"></video>
<p id="info"></p>
<script>
  const q = new URLSearchParams(location.search);
  const v = document.getElementById('v');
  v.src = q.get('src') || '';
  document.getElementById('info').textContent = 'src: ' + (q.get('src') || '') + '  subtitle: ' + (q.get('subtitle') || '');
  if (q.get('subtitle')) {
    const t = document.createElement('track');
    t.kind = 'subtitles'; t.srclang = 'en'; t.default = true; t.src = q.get('subtitle');
    v.appendChild(t);
  }
</script>
</body></html>
HTML
bash "$(dirname "$0")/make-demo-tracks.sh" "$out"
bash "$(dirname "$0")/make-demo-chapters.sh" "$out"
touch "$out/.complete"
