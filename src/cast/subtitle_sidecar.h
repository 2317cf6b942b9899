#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

/// One timed line of a subtitle, in milliseconds, as plain text (lines split by '\n').
struct TimedText {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    friend bool operator==(const TimedText &, const TimedText &) = default;
};

/// The SubRip text of `cues`, numbered from 1, CRLF line ends, UTF-8; cues without text or
/// with an end not after their start are left out.
[[nodiscard]] QByteArray toSrt(const QList<TimedText> &cues);

/// The Dialogue events of an ASS/SSA script, by their Format line, with override blocks
/// ("{\i1}") removed and "\N"/"\n" as line breaks; drawings ("{\p1}") are left out.
[[nodiscard]] QList<TimedText> assEvents(const QString &script);
