/*
 * Runs the search page's single query against the catalogue and publishes the loading, failure and
 * results state. Each submit or retry takes a new ticket from m_latest, and only the load whose
 * ticket still holds writes its answer.
 */
#include "pages/search_page_state.h"
#include "catalogue/graphql_client.h"
#include "catalogue/queries.h"
#include "core/analytics.h"
#include "core/guard.h"

#include <QJsonArray>

SearchPageState::SearchPageState(QObject *parent)
    : QObject(parent)
    , m_model(new MediaListModel(this))
{
}

void SearchPageState::submit(const QString &text)
{
    m_search = text;
    spawn(loadData());
    // The search is logged after the load has started, and it is logged even for empty text.
    Analytics::instance()->logSearch(text);
}

void SearchPageState::retry()
{
    spawn(loadData());
}

QCoro::Task<> SearchPageState::loadData()
{
    // The ticket is taken before the empty-text check, so clearing the text also drops any older
    // search still in flight.
    const LatestAnswer::Ticket ticket = m_latest.take();
    if (m_search.isEmpty()) {
        m_failure.clear();
        m_model->clear();
        // With empty text, hasResults is true, but nothingFound stays false because the search
        // text is empty.
        m_hasResults = true;
        m_loading = false;
        emit stateChanged();
        co_return;
    }
    m_loading = true;
    emit stateChanged();

    const QJsonObject vars{{QStringLiteral("search"), m_search},
                           {QStringLiteral("sort"), QJsonArray{QStringLiteral("POPULARITY_DESC")}}};
    std::optional<QJsonObject> data;
    // Without a client instance, `data` stays empty, and the search ends as a "cannot reach"
    // failure.
    if (GraphQLClient *client = GraphQLClient::instance())
        data = co_await client->query(CatalogueQueries::mediaPage(), vars);
    if (!ticket)
        co_return;  // a newer submit owns the results and the loading flag
    // A failure empties the model as well, so old results never show next to the failure text.
    m_failure = data ? QString() : CatalogueQueries::kCannotReach;
    const QJsonArray media = data ? data->value(QStringLiteral("Page")).toObject().value(QStringLiteral("media")).toArray()
                                  : QJsonArray();
    m_model->replace(media);
    m_hasResults = true;
    m_loading = false;
    emit stateChanged();
}
