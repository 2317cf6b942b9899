#pragma once
#include "core/latest_answer.h"
#include "pages/media_list_model.h"
#include "widgets/paged_list_source.h"

#include <QJsonObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

/// The AniList catalogue page by page, trending now by default, narrowed and ordered by the
/// filter panel's choices. An empty text stands for "none" in the single choices.
class SeasonPageState : public PagedListSource
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaListModel *model READ model CONSTANT)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)
    Q_PROPERTY(int page READ page NOTIFY pagingChanged)
    /// The selected genres, in the order they were selected.
    Q_PROPERTY(QStringList genres READ genres NOTIFY filtersChanged)
    Q_PROPERTY(QString sort READ sort WRITE setSort NOTIFY filtersChanged)
    Q_PROPERTY(QString year READ year WRITE setYear NOTIFY filtersChanged)
    Q_PROPERTY(QString season READ season WRITE setSeason NOTIFY filtersChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY filtersChanged)
    Q_PROPERTY(bool isAdult READ isAdult WRITE setIsAdult NOTIFY filtersChanged)
    Q_PROPERTY(QStringList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QStringList seasonOptions READ seasonOptions CONSTANT)
    Q_PROPERTY(QStringList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(QStringList genreOptions READ genreOptions CONSTANT)
    Q_PROPERTY(QStringList years READ years CONSTANT)

public:
    static inline const QString kDefaultSort = QStringLiteral("TRENDING_DESC,POPULARITY_DESC");
    static constexpr int kPageSize = 20;

    explicit SeasonPageState(QObject *parent = nullptr);

    [[nodiscard]] MediaListModel *model() const { return m_model; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] QStringList genres() const { return m_genres; }
    [[nodiscard]] QString sort() const { return m_sort; }
    [[nodiscard]] QString year() const { return m_year; }
    [[nodiscard]] QString season() const { return m_season; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] bool isAdult() const { return m_isAdult; }
    void setSort(const QString &sort);
    void setYear(const QString &year);
    void setSeason(const QString &season);
    void setStatus(const QString &status);
    void setIsAdult(bool isAdult);

    [[nodiscard]] static QStringList sortOptions();
    [[nodiscard]] static QStringList seasonOptions();
    [[nodiscard]] static QStringList statusOptions();
    [[nodiscard]] static QStringList genreOptions();
    /// The current year of the local clock, read once a run.
    [[nodiscard]] static int nowYear();
    /// nowYear down to 1971, as four-digit texts; made once a run.
    [[nodiscard]] static QStringList years();

    /// A chip tap: removes every occurrence of a selected genre, or appends it.
    Q_INVOKABLE void toggleGenre(const QString &genre);
    /// "Reset": no genres, no sort, year, season or status, no adult content. Loads nothing.
    Q_INVOKABLE void reset();
    /// "Apply": starts again at page 1 without waiting; an older load's answer is dropped.
    Q_INVOKABLE void apply();

    /// The variables of MediaPageQuery for the present state.
    [[nodiscard]] QJsonObject variables() const;

    QCoro::Task<> initData() override;
    QCoro::Task<bool> loadData() override;
    [[nodiscard]] bool expectsMore() const override { return m_hasMore; }

signals:
    void pagingChanged();
    void filtersChanged();
    void scrollToTopRequested();

private:
    void setChoice(QString &field, const QString &value);

    MediaListModel *m_model;
    bool m_hasMore = false;
    int m_page = 1;
    LatestAnswer m_latest{this};
    QStringList m_genres;
    QString m_sort = kDefaultSort;
    QString m_year, m_season, m_status;
    bool m_isAdult = false;
};
