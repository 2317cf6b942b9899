#pragma once
#include <QList>
#include <QString>
#include <QStringList>

/// One cue of a WebVTT file; times in milliseconds.
struct WebVttCue {
    int index = 0;        ///< 1-based order in the file
    QString id;           ///< the cue identifier line, empty when there is none
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString settings;     ///< the text after the end time, as written
    QString text;         ///< the cue payload with its markup
    bool operator==(const WebVttCue &) const = default;
};

/// What a WebVTT file holds.
struct WebVttFile {
    bool valid = false;        ///< false when the signature line is missing or wrong
    QList<WebVttCue> cues;
    QStringList styleSheets;   ///< bodies of STYLE blocks before the first cue
    QStringList regions;       ///< settings of REGION blocks before the first cue
};

/// Parses a WebVTT text by the W3C parsing rules: BOM, CR and CRLF, header, cue blocks with
/// and without identifiers, NOTE/STYLE/REGION blocks, and blocks that break the rules (skipped).
[[nodiscard]] WebVttFile parseWebVtt(QString text);

/// Parses one WebVTT timestamp ("mm:ss.ttt" or "h:mm:ss.ttt"); -1 when it is not one.
[[nodiscard]] qint64 parseWebVttTimestamp(const QString &text);

/// The cue text as plain text: tags removed and character references decoded.
[[nodiscard]] QString webVttPlainText(const QString &cueText);
