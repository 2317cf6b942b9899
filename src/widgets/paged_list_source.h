#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// A paged list page as RefreshWrapper drives it: the refresh and load-more actions.
class PagedListSource : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the list pages' state classes")

public:
    using QObject::QObject;

    /// The refresh action: reloads the list from its first page; may throw.
    virtual QCoro::Task<> initData() = 0;
    /// The load-more action: loads the next page and answers whether a further page may follow;
    /// may throw.
    virtual QCoro::Task<bool> loadData() = 0;
    /// Whether the page itself still expects a further page (its own end-of-data flag).
    [[nodiscard]] virtual bool expectsMore() const { return true; }
};
