/*
 * Holds the season page's filter choices and loads their results a page at a time into a
 * MediaListModel. The setters and toggleGenre only record a choice and emit filtersChanged;
 * nothing reloads until apply. apply starts again at page 1, and each loadData fetches m_page,
 * replaces or appends rows, and moves the page on. A ticket from m_latest lets only the newest
 * load write to the list.
 */
#include "pages/season_page_state.h"
#include "catalogue/graphql_client.h"
#include "catalogue/queries.h"
#include "core/event_bus.h"
#include "core/guard.h"
#include "core/instances.h"

#include <QDate>
#include <QJsonArray>

SeasonPageState::SeasonPageState(QObject *parent)
    : PagedListSource(parent)
    , m_model(new MediaListModel(this))
{
    // The page scrolls to the top only for a double tap on the MainStack::Ugc stack.
    connect(Instances::eventBus(), &EventBus::mainButtonNavDoubleClickToTop, this, [this](int stack) {
        if (stack == MainStack::Ugc)
            emit scrollToTopRequested();
    });
}

QStringList SeasonPageState::sortOptions()
{
    return {kDefaultSort, QStringLiteral("POPULARITY_DESC"), QStringLiteral("TRENDING_DESC"),
            QStringLiteral("FAVOURITES_DESC"), QStringLiteral("SCORE_DESC"), QStringLiteral("UPDATED_AT_DESC")};
}

QStringList SeasonPageState::seasonOptions()
{
    return {QStringLiteral("WINTER"), QStringLiteral("SPRING"), QStringLiteral("SUMMER"), QStringLiteral("FALL")};
}

QStringList SeasonPageState::statusOptions()
{
    return {QStringLiteral("FINISHED"), QStringLiteral("RELEASING"), QStringLiteral("NOT_YET_RELEASED"),
            QStringLiteral("CANCELLED"), QStringLiteral("HIATUS")};
}

QStringList SeasonPageState::genreOptions()
{
    return {QStringLiteral("Action"),  QStringLiteral("Adventure"),     QStringLiteral("Comedy"),
            QStringLiteral("Drama"),   QStringLiteral("Ecchi"),         QStringLiteral("Fantasy"),
            QStringLiteral("Hentai"),  QStringLiteral("Horror"),        QStringLiteral("Mahou Shoujo"),
            QStringLiteral("Mecha"),   QStringLiteral("Music"),         QStringLiteral("Mystery"),
            QStringLiteral("Psychological"), QStringLiteral("Romance"), QStringLiteral("Sci-Fi"),
            QStringLiteral("Slice of Life"), QStringLiteral("Sports"),  QStringLiteral("Supernatural"),
            QStringLiteral("Thriller")};
}

int SeasonPageState::nowYear()
{
    // The year is read once per process.
    static const int year = QDate::currentDate().year();
    return year;
}

QStringList SeasonPageState::years()
{
    // The list is built once. For a current year Y, it holds Y − 1970 entries, from Y down to
    // 1971.
    static const QStringList list = [] {
        QStringList out;
        for (int i = 0; i < nowYear() - 1970; ++i)
            out.append(QString::number(nowYear() - i));
        return out;
    }();
    return list;
}

// The field is passed by reference so that one check serves every text filter. An unchanged value
// emits nothing.
void SeasonPageState::setChoice(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit filtersChanged();
}

void SeasonPageState::setSort(const QString &sort)
{
    setChoice(m_sort, sort);
}

void SeasonPageState::setYear(const QString &year)
{
    setChoice(m_year, year);
}

void SeasonPageState::setSeason(const QString &season)
{
    setChoice(m_season, season);
}

void SeasonPageState::setStatus(const QString &status)
{
    setChoice(m_status, status);
}

void SeasonPageState::setIsAdult(bool isAdult)
{
    if (m_isAdult == isAdult)
        return;
    m_isAdult = isAdult;
    emit filtersChanged();
}

void SeasonPageState::toggleGenre(const QString &genre)
{
    // A genre present more than once is removed entirely, and filtersChanged is emitted in both
    // branches.
    if (m_genres.contains(genre))
        m_genres.removeAll(genre);
    else
        m_genres.append(genre);
    emit filtersChanged();
}

void SeasonPageState::reset()
{
    m_genres = {};
    // filtersChanged is emitted even when every filter was already clear.
    m_status = m_sort = m_year = m_season = QString();
    m_isAdult = false;
    emit filtersChanged();
}

void SeasonPageState::apply()
{
    spawn(initData());
}

QJsonObject SeasonPageState::variables() const
{
    // type, size, page and isAdult are always sent. Every other filter is sent only when it is
    // set.
    QJsonObject vars{{QStringLiteral("type"), QStringLiteral("ANIME")},
                     {QStringLiteral("size"), kPageSize},
                     {QStringLiteral("page"), m_page},
                     {QStringLiteral("isAdult"), m_isAdult}};
    if (!m_genres.isEmpty())
        vars.insert(QStringLiteral("genres"), QJsonArray::fromStringList(m_genres));
    if (!m_status.isEmpty())
        vars.insert(QStringLiteral("status"), m_status);
    if (!m_sort.isEmpty())
        vars.insert(QStringLiteral("sort"), QJsonArray::fromStringList(m_sort.split(QLatin1Char(','))));
    // The chosen year is sent as text with a trailing '%'.
    if (!m_year.isEmpty())
        vars.insert(QStringLiteral("year"), m_year + QLatin1Char('%'));
    if (!m_season.isEmpty())
        vars.insert(QStringLiteral("season"), m_season);
    return vars;
}

QCoro::Task<> SeasonPageState::initData()
{
    // Resetting hasMore is needed because loadData returns at once when it is false.
    m_hasMore = true;
    m_page = 1;
    emit pagingChanged();
    co_await loadData();
}

QCoro::Task<bool> SeasonPageState::loadData()
{
    // When no more pages exist, no request is made and the list is left as it is.
    if (!m_hasMore)
        co_return true;
    const LatestAnswer::Ticket ticket = m_latest.take();
    const QJsonObject vars = variables();
    std::optional<QJsonObject> data;
    if (GraphQLClient *client = GraphQLClient::instance())
        data = co_await client->query(CatalogueQueries::mediaPage(), vars);
    // A newer load (an "Apply" that started again at page 1) owns the list now.
    if (!ticket)
        co_return true;
    const QJsonArray media = CatalogueQueries::pageList(data, QStringLiteral("media"));
    // An empty page, or a failed request, ends the paging.
    if (media.isEmpty())
        m_hasMore = false;
    // Page 1 replaces the rows, and later pages are added after them.
    if (m_page == 1)
        m_model->replace(media);
    else
        m_model->append(media);
    // The page advances even after an empty answer. The cleared hasMore flag then stops further
    // loads until initData runs.
    ++m_page;
    emit pagingChanged();
    co_return true;
}
