#include "playback/cue_track.h"

#include <algorithm>

CueTrack::CueTrack(QList<WebVttCue> cues)
    : m_cues(std::move(cues))
{
    std::stable_sort(m_cues.begin(), m_cues.end(),
                     [](const WebVttCue &a, const WebVttCue &b) { return a.startMs < b.startMs; });
    m_plain.reserve(m_cues.size());
    for (const WebVttCue &cue : std::as_const(m_cues))
        m_plain.append(webVttPlainText(cue.text));
}

QString CueTrack::textAt(qint64 ms) const
{
    QStringList due;
    // Cues are ordered by start, so the scan stops at the first cue that starts later.
    for (qsizetype i = 0; i < m_cues.size() && m_cues.at(i).startMs <= ms; ++i) {
        if (ms < m_cues.at(i).endMs)
            due.append(m_plain.at(i));
    }
    return due.join(u'\n');
}
