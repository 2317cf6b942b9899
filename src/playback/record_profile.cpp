/*
 * Turns the record passed to show into the texts and two selector lists the player page reads.
 * show keeps the record, rebuilds the label and genre rows and then emits changed. title, cover
 * and description read the kept record on each call and answer empty strings when there is none.
 */
#include "playback/record_profile.h"
#include "core/history_service.h"
#include "core/media_fields.h"

#include <QJsonArray>

RecordProfile::RecordProfile(QObject *parent)
    : QObject(parent)
    , m_labels(new SelectorModel(this))
    , m_genres(new SelectorModel(this))
{
}

QString RecordProfile::title() const
{
    return m_record ? getEnimeTitle(m_record->json()) : QString();
}

QString RecordProfile::cover() const
{
    return m_record ? getEnimeImage(m_record->json()) : QString();
}

QString RecordProfile::description() const
{
    return m_record ? m_record->value(QStringLiteral("description")).toString() : QString();
}

QList<SelectorRow> RecordProfile::labelRows() const
{
    // The ID label always comes first; episodes, score and popularity follow in that order, each
    // only when present.
    QList<SelectorRow> out;
    if (!m_record)
        return out;
    const QJsonObject &r = m_record->json();
    // The tone goes in as the row's name and the text as its text.
    auto label = [&out](const char *tone, const QString &text) { out.append(SelectorRow{QLatin1String(tone), text, {}, false, -1}); };
    // A key that is there but null (an AniList title without a known episode count) shows nothing.
    auto has = [&r](const char *key) { return !r.value(QLatin1String(key)).isNull() && !r.value(QLatin1String(key)).isUndefined(); };
    label("primary", QStringLiteral("ID") + HistoryService::idText(r.value(QStringLiteral("id"))));
    if (has("episodes"))
        label("blue", QStringLiteral("Episodes ") + HistoryService::idText(r.value(QStringLiteral("episodes"))));
    if (has("averageScore"))
        label("pink", QStringLiteral("Score ") + scoreText(r.value(QStringLiteral("averageScore"))).value_or(QString()));
    if (has("popularity"))
        label("red", QStringLiteral("Popularity ") + HistoryService::idText(r.value(QStringLiteral("popularity"))));
    return out;
}

void RecordProfile::show(const MediaRecordPtr &record)
{
    m_record = record;
    m_labels->setRows(labelRows());
    QList<SelectorRow> genres;
    if (m_record) {
        // A missing "genre" gives no chips; a genre that is not a string gives a chip with empty
        // text.
        for (const QJsonValue &genre : m_record->value(QStringLiteral("genre")).toArray())
            genres.append(SelectorRow{{}, genre.toString(), {}, false, -1});
    }
    m_genres->setRows(genres);
    emit changed();
}
