/*
 * Turns mpv's chapter list into skip intervals. parseChapterList reads the node into ChapterMark
 * values. ChapterWords holds a folded word list per kind, either built in or read from the
 * setting, and kindOf finds the earliest such word in a folded title. chapterIntervals then names
 * each chapter, gives it the span up to the next chapter, and joins touching chapters of one kind.
 * Titles and words pass through the same folding, so they compare alike.
 */
#include "playback/skip_chapters.h"
#include "core/app_config.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <mpv/client.h>

namespace {
// fromSetting looks up each kind's setting key here, so every SkipKind needs an entry.
const QList<std::pair<SkipKind, const char *>> kKindKeys = {
    {SkipKind::Opening, "opening"}, {SkipKind::Ending, "ending"}, {SkipKind::Recap, "recap"}, {SkipKind::Preview, "preview"}};

/// Lower case, without accents, full-width letters made plain.
QString folded(const QString &text)
{
    // Compatibility decomposition splits an accented letter into its base letter and a combining
    // mark, and maps full-width forms to plain ones. Dropping the non-spacing marks then turns "é"
    // into "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toCaseFolded());
    }
    return out;
}

bool isLatinWord(const QString &word)
{
    // Only words whose every character lies below this bound count as Latin and get whole-word
    // matching in wordAt.
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x250; });
}

/// Where `word` stands in `title` as a word of its own (a number may follow it), or -1.
qsizetype wordAt(const QString &title, const QString &word)
{
    const bool latin = isLatinWord(word);
    // Each occurrence is tried in turn, so "ed" inside "edited" is passed over and a later
    // free-standing "ed" is still found.
    for (qsizetype at = title.indexOf(word); at >= 0; at = title.indexOf(word, at + 1)) {
        // For words in other scripts, any occurrence counts.
        if (!latin)
            return at;
        const qsizetype after = at + word.size();
        // Before the word there must be the start of the text or a character that is neither a
        // letter nor a digit. After it, only a letter is refused: "op2" matches "op", but
        // "opening" does not.
        const bool startsWord = at == 0 || !title.at(at - 1).isLetterOrNumber();
        const bool endsWord = after == title.size() || !title.at(after).isLetter();
        if (startsWord && endsWord)
            return at;
    }
    return -1;
}

QStringList foldedAll(const QStringList &words)
{
    QStringList out;
    for (const QString &word : words) {
        // Entries that are empty after trimming are dropped; the others are trimmed and then
        // folded.
        if (!word.trimmed().isEmpty())
            out.append(folded(word.trimmed()));
    }
    return out;
}
}

QList<ChapterMark> parseChapterList(const mpv_node &node)
{
    QList<ChapterMark> chapters;
    // Anything but an array of entries gives no chapters.
    if (node.format != MPV_FORMAT_NODE_ARRAY || !node.u.list)
        return chapters;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node &entry = node.u.list->values[i];
        // Entries that are not maps are skipped. Within a map, keys other than "title" and "time",
        // or values of another format, are ignored.
        if (entry.format != MPV_FORMAT_NODE_MAP || !entry.u.list)
            continue;
        ChapterMark chapter;
        bool timed = false;
        for (int k = 0; k < entry.u.list->num; ++k) {
            const QByteArray key(entry.u.list->keys[k]);
            const mpv_node &value = entry.u.list->values[k];
            if (key == "title" && value.format == MPV_FORMAT_STRING)
                chapter.title = QString::fromUtf8(value.u.string);
            else if (key == "time" && value.format == MPV_FORMAT_DOUBLE) {
                chapter.time = value.u.double_;
                timed = true;
            }
        }
        // A chapter without a double "time" is dropped. One without a title keeps an empty title.
        if (timed)
            chapters.append(chapter);
    }
    return chapters;
}

ChapterWords ChapterWords::defaults()
{
    ChapterWords words;
    words.m_words = {
        {SkipKind::Opening, foldedAll({"OP", "NCOP", "Opening", "Intro", "Vorspann", "Générique de début", "Apertura",
                                       "Abertura", "オープニング", "片头"})},
        {SkipKind::Ending, foldedAll({"ED", "NCED", "Ending", "Outro", "Credits", "End Credits", "Abspann", "Générique de fin",
                                      "Générique", "Créditos", "Cierre", "エンディング", "片尾"})},
        {SkipKind::Recap, foldedAll({"Recap", "Previously", "Résumé", "Zusammenfassung", "Resumen", "前回のあらすじ", "あらすじ"})},
        {SkipKind::Preview, foldedAll({"Preview", "Next Episode", "Next Time", "Vorschau", "Aperçu", "Avance", "次回予告", "予告"})},
    };
    return words;
}

ChapterWords ChapterWords::fromSetting(const QJsonValue &setting)
{
    // Starting from the built-in lists lets a kind that is absent from the setting, or given as a
    // non-array, keep them. A given array replaces that kind's list whole, and an empty array
    // leaves the kind with no words.
    ChapterWords words = defaults();
    const QJsonObject object = setting.toObject();
    for (auto &[kind, list] : words.m_words) {
        // kKindKeys names all four kinds, and so does m_words, so key always finds its entry here.
        const auto key = std::find_if(kKindKeys.begin(), kKindKeys.end(), [kind = kind](const auto &entry) { return entry.first == kind; });
        const QJsonValue value = object.value(QLatin1String(key->second));
        if (!value.isArray())
            continue;
        QStringList given;
        // Items that are not strings become empty strings, which foldedAll then drops.
        for (const QJsonValue &item : value.toArray())
            given.append(item.toString());
        list = foldedAll(given);
    }
    return words;
}

ChapterWords ChapterWords::configured()
{
    return fromSetting(AppConfig::value(QStringLiteral("skipChapterWords")));
}

std::optional<SkipKind> ChapterWords::kindOf(const QString &title) const
{
    const QString text = folded(title);
    std::optional<SkipKind> found;
    // The earliest position over all kinds wins. Only a strictly smaller position replaces the
    // current one, so on a tie the kind listed first in m_words keeps the match. For "Opening
    // Credits", "opening" is found at 0 and "credits" at 8, which gives Opening.
    qsizetype first = -1;
    for (const auto &[kind, list] : m_words) {
        for (const QString &word : list) {
            const qsizetype at = wordAt(text, word);
            if (at >= 0 && (first < 0 || at < first)) {
                first = at;
                found = kind;
            }
        }
    }
    return found;
}

QList<SkipInterval> chapterIntervals(const QList<ChapterMark> &chapters, double duration, const ChapterWords &words)
{
    QList<SkipInterval> intervals;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const std::optional<SkipKind> kind = words.kindOf(chapters.at(i).title);
        // Each chapter runs to the start of the next one; the last runs to duration.
        const double end = i + 1 < chapters.size() ? chapters.at(i + 1).time : duration;
        // Chapters that name no kind are skipped, and so are spans that do not run forward. A last
        // chapter with duration 0 is one such span whenever it starts at or after 0.
        if (!kind || end <= chapters.at(i).time)
            continue;
        // A chapter of the same kind that starts exactly where the last interval ends extends that
        // interval. Opening chapters at 0 and 45, followed by another chapter at 90, make one
        // opening from 0 to 90.
        if (!intervals.isEmpty() && intervals.last().kind == *kind && intervals.last().end == chapters.at(i).time) {
            intervals.last().end = end;
            continue;
        }
        // Chapter intervals are trusted because they come from the stream itself.
        intervals.append({*kind, SkipOrigin::Chapters, chapters.at(i).time, end, true});
    }
    return intervals;
}
