#pragma once
#include "playback/skip_interval.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

struct mpv_node;

/// One chapter of the file playing, as mpv's "chapter-list" reports it.
struct ChapterMark {
    QString title;
    /// Where it starts, in seconds.
    double time = 0;
    bool operator==(const ChapterMark &) const = default;
};

/// The chapters of an mpv "chapter-list" node, in order; entries of another shape are skipped.
[[nodiscard]] QList<ChapterMark> parseChapterList(const mpv_node &node);

/// The words by which a chapter's title names an opening, ending, recap or preview (the setting
/// "skipChapterWords": an object of lists under "opening", "ending", "recap" and "preview").
/// Titles are compared folded: case, accents and full-width forms do not count. Latin words match
/// whole words (with a number after them: "OP2"); words in other scripts match anywhere.
class ChapterWords
{
public:
    /// The built-in words: English release names plus common Japanese, German, French and Spanish ones.
    [[nodiscard]] static ChapterWords defaults();
    /// The words of the setting's value; a kind the setting leaves out keeps its built-in words.
    [[nodiscard]] static ChapterWords fromSetting(const QJsonValue &setting);
    /// The words in force (the setting, else the built-in ones).
    [[nodiscard]] static ChapterWords configured();

    /// The kind `title` names; when it names two, the one named first ("Opening Credits").
    [[nodiscard]] std::optional<SkipKind> kindOf(const QString &title) const;

private:
    QList<std::pair<SkipKind, QStringList>> m_words;
};

/// The intervals the chapters name: each chapter runs to the next one (the last to `duration`,
/// skipped while that is unknown); neighbours of one kind make one interval.
[[nodiscard]] QList<SkipInterval> chapterIntervals(const QList<ChapterMark> &chapters, double duration, const ChapterWords &words);
