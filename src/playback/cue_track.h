#pragma once
#include "playback/webvtt_parser.h"

#include <QList>
#include <QString>

/// Subtitle cues ordered by start, answering the text due at a time.
class CueTrack
{
public:
    CueTrack() = default;
    explicit CueTrack(QList<WebVttCue> cues);

    /// Plain text of every cue due at `ms` (start inclusive, end exclusive), one per line.
    [[nodiscard]] QString textAt(qint64 ms) const;
    [[nodiscard]] bool isEmpty() const { return m_cues.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_cues.size(); }

private:
    QList<WebVttCue> m_cues;
    QStringList m_plain;
};
