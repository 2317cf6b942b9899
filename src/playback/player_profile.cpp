// What the player screen shows of the record and of the controller's lists.
#include "core/history_service.h"
#include "core/media_fields.h"
#include "core/toast.h"
#include "playback/player_page_state.h"

#include <QLocale>

namespace {
QString countTitle(const QString &name, const std::optional<QJsonArray> &list)
{
    return list ? name + QStringLiteral(" (") + QString::number(list->size()) + u')' : name + u' ';
}

QVariantMap row(const QString &key, const QString &title, const QString &trailing, bool busy)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("title"), title},
            {QStringLiteral("trailing"), trailing}, {QStringLiteral("busy"), busy}};
}

QString shown(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() ? QString() : HistoryService::idText(value);
}

QString field(const std::optional<QJsonObject> &object, const char *key)
{
    return object ? shown(object->value(QLatin1String(key))) : QString();
}

QString labelOf(const QJsonObject &item, const QString &key)
{
    const QJsonValue value = item.value(key);
    return shown(value.isUndefined() || value.isNull() ? item.value(QStringLiteral("type")) : value);
}

QString labelKeyOf(const QString &key)
{
    if (key == QLatin1String("providers"))
        return QStringLiteral("sourceId");
    if (key == QLatin1String("episodes"))
        return QStringLiteral("name");
    if (key == QLatin1String("sources"))
        return QStringLiteral("label");
    return QStringLiteral("language");
}

QString providerExtra(const QJsonObject &provider)
{
    const bool dub = provider.value(QStringLiteral("id")).toString().contains(QLatin1String("-dub"));
    return (dub ? QStringLiteral("dub") : QString()) + u' '
           + QString::number(provider.value(QStringLiteral("episodes")).toArray().size());
}
}

QString PlayerPageState::title() const
{
    return m_record ? getEnimeTitle(m_record->json()) : QString();
}

QString PlayerPageState::cover() const
{
    return m_record ? getEnimeImage(m_record->json()) : QString();
}

QString PlayerPageState::description() const
{
    return m_record ? m_record->value(QStringLiteral("description")).toString() : QString();
}

QVariantList PlayerPageState::labels() const
{
    QVariantList out;
    if (!m_record)
        return out;
    auto label = [&out](const QString &text, const char *tone) {
        out.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("tone"), QLatin1String(tone)}});
    };
    const QJsonObject &r = m_record->json();
    // A key that is there but null (an AniList title without a known episode count) shows nothing.
    auto has = [&r](const char *key) { return !r.value(QLatin1String(key)).isNull() && !r.value(QLatin1String(key)).isUndefined(); };
    label(QStringLiteral("ID") + HistoryService::idText(r.value(QStringLiteral("id"))), "primary");
    if (has("episodes"))
        label(QStringLiteral("Episodes ") + HistoryService::idText(r.value(QStringLiteral("episodes"))), "blue");
    if (has("averageScore")) {
        // A decimal number as the language writes it: 85 gives 8.5, 80 gives 8.0.
        const double score = r.value(QStringLiteral("averageScore")).toDouble() / 10;
        QString text = QString::number(score, 'g', QLocale::FloatingPointShortest);
        if (!text.contains(u'.') && !text.contains(u'e'))
            text += QStringLiteral(".0");
        label(QStringLiteral("Score ") + text, "pink");
    }
    if (has("popularity"))
        label(QStringLiteral("Popularity ") + HistoryService::idText(r.value(QStringLiteral("popularity"))), "red");
    return out;
}

QStringList PlayerPageState::genres() const
{
    QStringList out;
    if (!m_record)
        return out;
    for (const QJsonValue &genre : m_record->value(QStringLiteral("genre")).toArray())
        out.append(genre.toString());
    return out;
}

QVariantList PlayerPageState::segments() const
{
    QVariantList out;
    out.append(row(QStringLiteral("providers"), countTitle(QStringLiteral("Providers"), m_providers),
                   field(m_currentProvider, "sourceId"), m_episodesLoading));
    if (m_currentProvider)
        out.append(row(QStringLiteral("episodes"), countTitle(QStringLiteral("Episodes"), m_episodes.value_or(QJsonArray())),
                       field(m_currentEpisode, "name"), false));
    if (m_currentEpisode) {
        const QString label = m_currentSource ? labelOf(*m_currentSource, QStringLiteral("label")) : QString();
        out.append(row(QStringLiteral("sources"), countTitle(QStringLiteral("Sources"), m_sources), label, m_sourcesLoading));
    }
    if (m_subtitles)
        out.append(row(QStringLiteral("subtitles"), countTitle(QStringLiteral("Subtitles"), m_subtitles),
                       field(m_currentSubtitle, "language"), m_sourcesLoading));
    return out;
}

QVariantList PlayerPageState::selectorItems(const QString &key) const
{
    QVariantList out;
    const std::optional<QJsonArray> *list = listOf(key);
    if (!list || !*list)
        return out;
    const QString labelKey = labelKeyOf(key);
    for (const QJsonValue &value : **list) {
        const QJsonObject item = value.toObject();
        out.append(QVariantMap{{QStringLiteral("text"), labelOf(item, labelKey)},
                               {QStringLiteral("extra"), key == QLatin1String("providers") ? providerExtra(item) : QString()}});
    }
    return out;
}

bool PlayerPageState::segmentBusy(const QString &key) const
{
    if (key == QLatin1String("providers"))
        return m_episodesLoading;
    if (key == QLatin1String("sources") || key == QLatin1String("subtitles"))
        return m_sourcesLoading;
    return false;
}

bool PlayerPageState::tapSegment(const QString &key) const
{
    if (!segmentBusy(key))
        return true;
    showPrimaryToast(QStringLiteral("LOADING\u00B7\u00B7\u00B7"));
    return false;
}

bool PlayerPageState::canCast() const
{
    if (m_currentSource)
        return true;
    showPrimaryToast(QStringLiteral("Empty Source"));
    return false;
}
