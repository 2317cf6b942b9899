// The WebVTT parser: no input crashes it, every cue it gives is well formed, and the cues
// written out again parse to the same cues.
// fuzz-sources: src/playback/webvtt_parser.cpp src/playback/cue_track.cpp
// fuzz-seeds: fuzz/seeds/fuzz_webvtt
// fuzz-dict: fuzz/webvtt.dict
#include "playback/cue_track.h"
#include "playback/webvtt_parser.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Formats milliseconds as HH:MM:SS.mmm: 3723004 gives 01:02:03.004 (3723004 / 3600000 = 1, 62 % 60
// = 2, 3723 % 60 = 3, remainder 4). The hour field grows past two digits instead of wrapping.
QString timestamp(qint64 ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Writes cues back out as WebVTT text: a blank line before each cue, an id line only when there is
// an id, and settings after a space on the timing line.
QString written(const QList<WebVttCue> &cues)
{
    QString out = QStringLiteral("WEBVTT\n");
    for (const WebVttCue &cue : cues) {
        out += u'\n';
        if (!cue.id.isEmpty())
            out += cue.id + u'\n';
        out += timestamp(cue.startMs) + QStringLiteral(" --> ") + timestamp(cue.endMs);
        if (!cue.settings.isEmpty())
            out += u' ' + cue.settings;
        out += u'\n' + cue.text + u'\n';
    }
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const WebVttFile file = parseWebVtt(text);
    // A file the parser rejects must yield no cues at all.
    if (!file.valid && !file.cues.isEmpty())
        std::abort();
    for (qsizetype i = 0; i < file.cues.size(); ++i) {
        const WebVttCue &cue = file.cues.at(i);
        // Indices must run 1, 2, 3… in order, and an id holding "-->" would be read back as a
        // timing line.
        if (cue.index != i + 1 || cue.startMs < 0 || cue.endMs < 0 || cue.id.contains(QStringLiteral("-->"))
            || cue.text.contains(QStringLiteral("\n\n")) || cue.text.contains(u'\r'))
            std::abort();
        (void)webVttPlainText(cue.text);
    }
    const CueTrack track(file.cues);
    for (const WebVttCue &cue : file.cues)
        (void)track.textAt(cue.startMs);
    // Negative times have already aborted above, so timestamp() only sees values it can print. The
    // reparsed list must equal the original field by field, indices included.
    if (parseWebVtt(written(file.cues)).cues != file.cues)
        std::abort();
    return 0;
}
