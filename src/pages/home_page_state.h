#pragma once
#include "pages/media_list_model.h"
#include "widgets/paged_list_source.h"

#include <QtQml/qqmlregistration.h>

/// The latest releases of the Enime service, page by page, for the home tab.
class HomePageState : public PagedListSource
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MediaListModel *model READ model CONSTANT)
    /// Whether a further page may be requested.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)
    /// The number of the next page to request, from 1.
    Q_PROPERTY(int page READ page NOTIFY pagingChanged)

public:
    explicit HomePageState(QObject *parent = nullptr);

    [[nodiscard]] MediaListModel *model() const { return m_model; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] int page() const { return m_page; }

    /// Starts again at page 1 and loads it; the list is replaced when it arrives.
    QCoro::Task<> initData() override;
    /// Loads the next page; answers true. Throws when the answer has the wrong shape.
    QCoro::Task<bool> loadData() override;
    [[nodiscard]] bool expectsMore() const override { return m_hasMore; }

signals:
    void pagingChanged();
    /// The home tab was tapped again: scroll to the top.
    void scrollToTopRequested();

private:
    MediaListModel *m_model;
    bool m_hasMore = false;
    int m_page = 1;
};
