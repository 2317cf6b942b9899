#pragma once
#include "core/latest_answer.h"
#include "pages/media_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The search page: the last submitted text, its loading flag and its results. Only the answer
/// to the latest submit is shown; older answers that arrive later are dropped.
class SearchPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaListModel *model READ model CONSTANT)
    /// The text of the last submit.
    Q_PROPERTY(QString search READ search NOTIFY stateChanged)
    /// The answer to the latest submit has not arrived yet.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    /// A search has finished: the results area exists (before the first submit it does not).
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY stateChanged)
    /// "Nothing Founded" shows: a finished search for a non-empty text found nothing.
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY stateChanged)
    /// Why the latest search gave no answer ("Cannot reach AniList"); empty when it answered.
    Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)

public:
    static inline const QString kScreenName = QStringLiteral("Search Anime");

    explicit SearchPageState(QObject *parent = nullptr);

    [[nodiscard]] MediaListModel *model() const { return m_model; }
    [[nodiscard]] QString search() const { return m_search; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool hasResults() const { return m_hasResults; }
    [[nodiscard]] bool nothingFound() const
    {
        return m_hasResults && m_failure.isEmpty() && m_model->count() == 0 && !m_search.isEmpty();
    }
    [[nodiscard]] QString failure() const { return m_failure; }
    /// Sends the latest search again.
    Q_INVOKABLE void retry();

    /// The field was submitted: logs the search event (also for an empty text) and searches.
    Q_INVOKABLE void submit(const QString &text);
    /// Searches for the present text; an empty text clears the results without a request.
    QCoro::Task<> loadData();

signals:
    void stateChanged();

private:
    MediaListModel *m_model;
    QString m_search;
    bool m_loading = false;
    bool m_hasResults = false;
    QString m_failure;
    LatestAnswer m_latest{this};
};
