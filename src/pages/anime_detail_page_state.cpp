/*
 * Backs the detail page of one anime. setRecord validates the record's JSON, keeps the reason and
 * a stack trace when it fails, and refills the facts and links models. scrolled maps the scroll
 * offset to a progress from 0 to 1 from which the header colours and opacities derive; a theme
 * colour change re-notifies them. Characters are fetched once the QML component completes if the
 * record is valid, and later by the pager and retry. A LatestAnswer ticket lets only the newest
 * request's answer reach setCharacters, which rebuilds the tiles.
 */
#include "pages/anime_detail_page_state.h"
#include "catalogue/graphql_client.h"
#include "catalogue/queries.h"
#include "core/analytics.h"
#include "core/guard.h"
#include "core/map_indexed.h"
#include "core/media_fields.h"
#include "core/theme_state.h"
#include "core/toast.h"

#include <QJsonArray>
#include <algorithm>

namespace {
// The facts table: label and where its value lives (a key, or a key inside "title").
struct Fact {
    QString label;
    QString key;
    // When true, `key` is looked up inside the record's "title" object instead of the record
    // itself.
    bool inTitle = false;
};

// Built once; its order is the row order of the facts model.
const QList<Fact> &factTable()
{
    static const QList<Fact> table = {
        {QStringLiteral("Anilist"), QStringLiteral("siteUrl")},
        {QStringLiteral("SeasonYear"), QStringLiteral("seasonYear")},
        {QStringLiteral("Episodes"), QStringLiteral("episodes")},
        {QStringLiteral("CountryOfOrigin"), QStringLiteral("countryOfOrigin")},
        {QStringLiteral("Native"), QStringLiteral("native"), true},
        {QStringLiteral("UserPreferred"), QStringLiteral("userPreferred"), true},
        {QStringLiteral("English"), QStringLiteral("english"), true},
    };
    return table;
}

// Names a value's kind for validate's messages, so a numeric "title" reads "but it is a number".
QString kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("missing");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    }
    // Reached only for a type value outside the enumerators listed above.
    return {};
}

bool present(const QJsonValue &value)
{
    // Missing and null both count as absent.
    return !value.isUndefined() && !value.isNull();
}

// toObject on a non-object gives an empty object, so a missing step anywhere makes the result
// undefined, which toString turns into an empty text.
QJsonValue at(const QJsonValue &value, std::initializer_list<const char *> path)
{
    QJsonValue v = value;
    for (const char *key : path)
        v = v.toObject().value(QLatin1String(key));
    return v;
}

// Interpolates each channel, alpha included: t 0 gives a, t 1 gives b, t 0.5 the midpoint.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
}

AnimeDetailPageState::AnimeDetailPageState(QObject *parent)
    : QObject(parent)
    , m_buildError(kNoRecord)
    , m_facts(new DetailFactsModel(this))
    , m_links(new DetailLinksModel(this))
    , m_tiles(new DetailCharactersModel(this))
{
    // headerFill and buttonFill read the theme, so they are re-notified when its colours change.
    connect(ThemeState::instance(), &ThemeState::colorsChanged, this, &AnimeDetailPageState::headerChanged);
}

void AnimeDetailPageState::setRecord(QObject *handle)
{
    MediaRecordPtr record = MediaRecord::fromHandle(handle);
    // Setting the same record again does nothing; a null record always passes and re-emits.
    if (record && record == m_record)
        return;
    m_record = std::move(record);
    m_buildError = m_record ? validate(m_record->json()) : kNoRecord;
    // A stack is captured only when validation failed.
    m_buildStack = m_buildError.isEmpty() ? QString() : captureStackTrace();
    // Runs even for a missing or invalid record, emptying the rows to match.
    fillRecordRows();
    emit recordChanged();
}

void AnimeDetailPageState::componentComplete()
{
    // With a build error no characters request is made.
    if (m_buildError.isEmpty())
        spawn(fetchCharacters());
}

QString AnimeDetailPageState::validate(const QJsonObject &record)
{
    // Checks run in order and only the first failure is reported; a record without "title" gives
    // "but it is missing".
    const QJsonValue title = record.value(QStringLiteral("title"));
    if (!title.isObject())
        return QStringLiteral("The record's \"title\" must be an object, but it is %1").arg(kindOf(title));
    const QJsonValue status = record.value(QStringLiteral("status"));
    if (!status.isString())
        return QStringLiteral("The record's \"status\" must be a text, but it is %1").arg(kindOf(status));
    return {};
}

QJsonObject AnimeDetailPageState::json() const
{
    return m_record ? m_record->json() : QJsonObject();
}

QString AnimeDetailPageState::text(const QString &key) const
{
    const QJsonValue value = json().value(key);
    // A non-text value, such as a numeric status, reads as an empty text.
    return value.isString() ? value.toString() : QString();
}

QString AnimeDetailPageState::title() const
{
    return m_record ? getEnimeTitle(json()) : QString();
}

QString AnimeDetailPageState::cover() const
{
    return getEnimeImage(json(), true);
}

void AnimeDetailPageState::fillRecordRows()
{
    const QJsonObject record = json();
    // A non-object "title" gives an empty object, so the three title facts read as undefined.
    const QJsonObject names = record.value(QStringLiteral("title")).toObject();
    const qsizetype factCount = factTable().size();
    m_facts->setRows(mapIndexed(factTable(), [&](qsizetype index, const Fact &fact) {
        const QJsonValue value = fact.inTitle ? names.value(fact.key) : record.value(fact.key);
        // The first and last rows are flagged; with seven facts, rows 0 and 6.
        return DetailFact{fact.label, interpolated(value), index == 0, index == factCount - 1};
    }));
    // A missing or non-list value gives an empty list, so the links model is emptied.
    const QJsonArray links = record.value(QStringLiteral("externalLinks")).toArray();
    m_links->setRows(mapIndexed(links, [&](qsizetype index, const QJsonValue &link) {
        return DetailLink{interpolated(link[u"site"]), link[u"url"].toString(), index == links.size() - 1};
    }));
}

bool AnimeDetailPageState::hasLinks() const
{
    // Any present value counts, even an empty list or one that is not a list.
    return present(json().value(QStringLiteral("externalLinks")));
}

void AnimeDetailPageState::scrolled(qreal offset)
{
    if (offset < 0)
        return;  // overscroll at the top keeps the header as it was
    // For example an offset of 48 gives 0.5 and 200 is capped at 1.
    const qreal progress = std::min<qreal>(1, offset / kHeaderRange);
    // Adding 1 to both sides lets qFuzzyCompare work when a progress is 0, where a direct
    // comparison with zero always fails.
    if (qFuzzyCompare(progress + 1, m_progress + 1))
        return;
    m_progress = progress;
    emit headerChanged();
}

qreal AnimeDetailPageState::headerFillOpacity() const
{
    // Progress 0.1 gives 0, 0.2 gives 0.174 and 1 gives 0.87, so the fill appears with a step at
    // 0.2.
    return 0.87 * (m_progress >= 0.2 ? m_progress : 0);
}

QColor AnimeDetailPageState::headerFill() const
{
    QColor fill = ThemeState::instance()->background();
    // Scales the theme's own alpha, so an already translucent background stays proportionally
    // translucent.
    fill.setAlphaF(float(fill.alphaF() * headerFillOpacity()));
    return fill;
}

QColor AnimeDetailPageState::buttonFill() const
{
    const ThemeState *theme = ThemeState::instance();
    return mix(theme->background(), theme->pageBackground(), m_progress);
}

QJsonObject AnimeDetailPageState::pageInfo() const
{
    // Without an answer the page info is empty, so currentPage reads 1 and hasNextPage false.
    return m_characters ? at(*m_characters, {"characters", "pageInfo"}).toObject() : QJsonObject();
}

int AnimeDetailPageState::currentPage() const
{
    return pageInfo().value(QStringLiteral("currentPage")).toInt(1);
}

bool AnimeDetailPageState::hasNextPage() const
{
    return pageInfo().value(QStringLiteral("hasNextPage")).toBool();
}

DetailCharacter AnimeDetailPageState::characterTile(const QJsonObject &edge)
{
    const QJsonArray roles = edge.value(QStringLiteral("voiceActorRoles")).toArray();
    // Only the first role is shown; with no roles the actor is undefined and its three fields read
    // as empty texts.
    const QJsonValue actor = roles.isEmpty() ? QJsonValue() : at(roles.first(), {"voiceActor"});
    return {at(edge, {"node", "name", "userPreferred"}).toString(),
            edge.value(QStringLiteral("role")).toString(),
            at(edge, {"node", "image", "large"}).toString(),
            !roles.isEmpty(),
            at(actor, {"name", "userPreferred"}).toString(),
            actor[u"language"].toString(),
            at(actor, {"image", "large"}).toString()};
}

QCoro::Task<> AnimeDetailPageState::fetchCharacters(int page)
{
    // Taken before the await so that any later request invalidates this one's ticket.
    const LatestAnswer::Ticket ticket = m_latest.take();
    const QJsonObject vars{{QStringLiteral("id"), json().value(QStringLiteral("id"))}, {QStringLiteral("page"), page}};
    std::optional<QJsonObject> data;
    // Without a client `data` stays empty and the request counts as failed.
    if (GraphQLClient *client = GraphQLClient::instance())
        data = co_await client->query(CatalogueQueries::mediaCharacters(), vars);
    if (!ticket)
        co_return;  // a newer page was asked for; its answer decides
    if (!data) {
        // Kept so that retryCharacters asks again for the same page.
        m_failedPage = page;
        setCharacters(std::nullopt, CatalogueQueries::kCannotReach);
        co_return;
    }
    const QJsonValue media = data->value(QStringLiteral("Media"));
    // An answer without a "Media" object removes the section without setting an error.
    setCharacters(media.isObject() ? std::optional(media.toObject()) : std::nullopt);
}

void AnimeDetailPageState::setCharacters(std::optional<QJsonObject> media, QString error)
{
    m_characters = std::move(media);
    m_charactersError = std::move(error);
    QList<DetailCharacter> tiles;
    if (m_characters) {
        // Missing edges give no tiles, leaving the model empty.
        for (const QJsonValue &edge : at(*m_characters, {"characters", "edges"}).toArray())
            tiles.append(characterTile(edge.toObject()));
    }
    m_tiles->setRows(std::move(tiles));
    emit charactersChanged();
}

void AnimeDetailPageState::previousPage()
{
    // previousEnabled needs a characters answer and a page above 1.
    if (previousEnabled())
        spawn(fetchCharacters(currentPage() - 1));
}

void AnimeDetailPageState::nextPage()
{
    // Based on the last answer's pageInfo; without one nothing is asked for.
    if (hasNextPage())
        spawn(fetchCharacters(currentPage() + 1));
}

void AnimeDetailPageState::retryCharacters()
{
    // Only after a failed request; after a successful answer the error is empty and this does
    // nothing.
    if (!m_charactersError.isEmpty())
        spawn(fetchCharacters(m_failedPage));
}

void AnimeDetailPageState::addToList()
{
    showPrimaryToast(QStringLiteral("WIP"));
}

void AnimeDetailPageState::returnNotification()
{
    Analytics::instance()->setCurrentScreen(kScreenPrefix + title());
}
