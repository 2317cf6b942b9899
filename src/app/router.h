#pragma once
#include "core/media_record.h"

#include <QJsonObject>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/// Where a route leads: the page, its properties and whether it shows without a transition.
struct RouteTarget
{
    QString url;  ///< empty for a name outside the table
    QVariantMap properties;
    bool atOnce = false;
};

/// The route table of the application root: a route name and its record in, the page to show
/// and its properties out.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Router(QObject *parent = nullptr);

    /// The page for `name`; a detail or player route without a record gives the build-failure page.
    /// `pos` is the player's episode to start at, 0 to let the history say.
    [[nodiscard]] RouteTarget resolve(const QString &name, QObject *record = nullptr, int pos = 0) const;
    /// Pushes the named route with `record` (a MediaRecord handle) on the navigator; false for a name
    /// outside the table.
    Q_INVOKABLE bool push(const QString &name, QObject *record = nullptr, int pos = 0);
    /// Pushes the named route with a new record made of `json` (links); the router keeps it for the run.
    bool push(const QString &name, const QJsonObject &json);
    /// Closes the top page.
    Q_INVOKABLE void pop();

signals:
    /// The navigator shows `url` with `properties` on top, sliding in or at once.
    void pushRequested(const QString &name, const QString &url, const QVariantMap &properties, bool atOnce);
    void popRequested();

private:
    QList<MediaRecordPtr> m_made;
};
