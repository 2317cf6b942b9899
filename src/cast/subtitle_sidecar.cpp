/*
 * Converts subtitle cues to SubRip bytes and reads the Dialogue events of an ASS/SSA script into
 * cues. assEvents walks the script line by line, remembers whether it is inside the events
 * section, takes the column order from the Format line, reads times with assTime and strips markup
 * with assPlainText, then sorts by start. toSrt leaves out empty or zero-length cues, numbers the
 * rest and writes their times with srtTime.
 */
#include "cast/subtitle_sidecar.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// Hours are not wrapped at 24 and may take more than two digits; 3723004 ms gives 1, 62 % 60 = 2,
// 3723 % 60 = 3 and 4, so "01:02:03,004".
QString srtTime(qint64 ms)
{
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// "h:mm:ss.cc" of ASS; -1 when it is not one.
qint64 assTime(const QString &text)
{
    // Minutes and seconds take one or two digits each, and the fraction may follow a '.' or a ':'.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d+):(\d{1,2}):(\d{1,2})[.:](\d{1,3})\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    const QString fraction = match.captured(4);
    // The fraction is read as tenths, hundredths or thousandths by its length: "0:01:02.34" gives
    // 34 * 10 = 340 ms, plus (0 * 60 + 1) * 60 + 2 = 62 s, so 62340.
    const qint64 ms = fraction.toLongLong() * (fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1);
    return ((match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 60 + match.captured(3).toLongLong())
               * 1000
           + ms;
}

QString assPlainText(QString text)
{
    // A block holding \p1 to \p9 starts a drawing that runs, lazily, to the next block holding \p0
    // or to the end of the text. This must be removed before the plain override blocks, because
    // those blocks hold the \p markers.
    static const QRegularExpression drawing(QStringLiteral(R"(\{[^}]*\\p[1-9][^}]*\}.*?(\{[^}]*\\p0[^}]*\}|$))"));
    static const QRegularExpression overrides(QStringLiteral(R"(\{[^}]*\})"));
    text.remove(drawing);
    text.remove(overrides);
    // Both escaped forms become real line breaks, and \h becomes a plain space.
    text.replace(QLatin1String("\\N"), QLatin1String("\n")).replace(QLatin1String("\\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\\h"), QLatin1String(" "));
    return text.trimmed();
}
}

QByteArray toSrt(const QList<TimedText> &cues)
{
    QString out;
    int number = 0;
    for (const TimedText &cue : cues) {
        const QString text = cue.text.trimmed();
        if (text.isEmpty() || cue.endMs <= cue.startMs)
            continue;
        QString body = text;
        // A blank line would end the cue early for a reader of SRT.
        body.replace(QRegularExpression(QStringLiteral("\n\\s*\n")), QStringLiteral("\n"));
        // The number counts only the cues that were kept, so the numbers stay consecutive even
        // when cues are skipped.
        out += QString::number(++number) + QStringLiteral("\r\n") + srtTime(cue.startMs) + QStringLiteral(" --> ")
               + srtTime(cue.endMs) + QStringLiteral("\r\n") + body.replace(u'\n', QStringLiteral("\r\n"))
               + QStringLiteral("\r\n\r\n");
    }
    return out.toUtf8();
}

QList<TimedText> assEvents(const QString &script)
{
    QList<TimedText> out;
    bool inEvents = false;
    QStringList format;
    // Trimming each line also removes the '\r' of a script with CRLF line ends.
    for (const QString &raw : script.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // Every section header resets the flag, so only lines that follow an [Events] header,
            // up to the next header, are read.
            inEvents = line.compare(QLatin1String("[Events]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inEvents)
            continue;
        if (line.startsWith(QLatin1String("Format:"), Qt::CaseInsensitive)) {
            // The column names are lowercased so that the lookups of "start", "end" and "text"
            // match any case.
            format = line.mid(7).split(u',');
            for (QString &field : format)
                field = field.trimmed().toLower();
            continue;
        }
        // A Dialogue line is skipped when no Format line naming a text column has been seen yet.
        if (!line.startsWith(QLatin1String("Dialogue:"), Qt::CaseInsensitive) || !format.contains(QLatin1String("text")))
            continue;
        // The text is the last field and may hold commas.
        const QStringList fields = line.mid(9).split(u',');
        if (fields.size() < format.size())
            continue;
        // A column missing from Format gives index -1 and an empty field, which assTime rejects,
        // so the event is dropped.
        const auto field = [&](const char *name) { return fields.value(format.indexOf(QLatin1String(name))); };
        // Everything from the last column onward is joined back together: with 10 columns and 12
        // pieces, pieces 9 to 11 are joined with commas.
        const QString text = QStringList(fields.mid(format.size() - 1)).join(u',');
        const qint64 start = assTime(field("start"));
        const qint64 end = assTime(field("end"));
        if (start >= 0 && end >= 0)
            out.append({start, end, assPlainText(text)});
    }
    // The sort is stable, so events that share a start keep their order in the script.
    std::stable_sort(out.begin(), out.end(), [](const TimedText &a, const TimedText &b) { return a.startMs < b.startMs; });
    return out;
}
