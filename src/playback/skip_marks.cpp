/*
 * Keeps the user's marks as JSON in the preferences, in one object keyed by title and episode,
 * where each key holds an array of kind, start and end. of reads that array and checks each entry.
 * add rewrites the array without the overlapping marks of the same kind, then writes the whole
 * object back.
 */
#include "playback/skip_marks.h"
#include "core/instances.h"
#include "core/preferences.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
const QString kKey = QStringLiteral("skipMarks");

QString episodeKey(const QString &mediaId, int episode)
{
    // Title "123" and episode 4 give the key "123/4".
    return mediaId + u'/' + QString::number(episode);
}

QJsonObject markJson(const SkipInterval &mark)
{
    return {{QStringLiteral("kind"), skipKindName(mark.kind)}, {QStringLiteral("start"), mark.start}, {QStringLiteral("end"), mark.end}};
}

std::optional<SkipInterval> markOf(const QJsonObject &object)
{
    const QString kind = object.value(QStringLiteral("kind")).toString();
    // Kinds other than "ending" start out as openings, but the check below then refuses every kind
    // except "opening" and "ending". It also refuses marks whose end is not after their start.
    SkipInterval mark{kind == QLatin1String("ending") ? SkipKind::Ending : SkipKind::Opening, SkipOrigin::UserMark,
                      object.value(QStringLiteral("start")).toDouble(), object.value(QStringLiteral("end")).toDouble(), true};
    if (mark.end <= mark.start || (kind != QLatin1String("opening") && kind != QLatin1String("ending")))
        return std::nullopt;
    return mark;
}
}

QList<SkipInterval> SkipMarks::of(const QString &mediaId, int episode)
{
    const Preferences *prefs = Instances::sp();
    QList<SkipInterval> marks;
    // Without preferences or a title id there are no marks, and add writes nothing.
    if (!prefs || mediaId.isEmpty())
        return marks;
    for (const QJsonValue &value : prefs->value(kKey).toObject().value(episodeKey(mediaId, episode)).toArray()) {
        if (const std::optional<SkipInterval> mark = markOf(value.toObject()))
            marks.append(*mark);
    }
    return marks;
}

void SkipMarks::add(const QString &mediaId, int episode, const SkipInterval &mark)
{
    Preferences *prefs = Instances::sp();
    if (!prefs || mediaId.isEmpty())
        return;
    QJsonArray kept;
    // Reading back through of means stored entries that fail the checks are dropped when the array
    // is rewritten.
    for (const SkipInterval &old : of(mediaId, episode)) {
        if (old.kind != mark.kind || !old.overlaps(mark))
            kept.append(markJson(old));
    }
    kept.append(markJson(mark));
    QJsonObject all = prefs->value(kKey).toObject();
    all.insert(episodeKey(mediaId, episode), kept);
    prefs->setValue(kKey, all);
}
