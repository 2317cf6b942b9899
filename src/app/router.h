#pragma once
#include "core/media_record.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

/// The route table of the application root: a route name and its argument in, the page to show
/// and its properties out.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Router(QObject *parent = nullptr);

    /// {"url", "properties"} of the page for `name` (and "atOnce" for a page shown without a
    /// transition), or an empty map for a name outside the table. An argument the page cannot be
    /// built from gives the build-failure page.
    Q_INVOKABLE QVariantMap resolve(const QString &name, const QVariant &argument) const;
    /// Pushes the named route on the navigator; false for a name outside the table.
    Q_INVOKABLE bool push(const QString &name, const QVariant &argument = {});
    /// Closes the top page.
    Q_INVOKABLE void pop();

signals:
    /// The navigator shows `url` with `properties` on top, sliding in or at once.
    void pushRequested(const QString &name, const QString &url, const QVariantMap &properties, bool atOnce);
    void popRequested();

private:
    QObject *recordOf(const QVariant &value) const;
    mutable QList<MediaRecordPtr> m_made;
};
