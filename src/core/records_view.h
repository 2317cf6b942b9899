#pragma once
#include <QJsonObject>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/// The record field helpers for views: `Records.title(record)` and `Records.image(record, cover)`
/// take a MediaRecord handle or a plain map. Bind to `record.data` to follow a record's changes.
class RecordsView : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Records)
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The display title of a record of either shape.
    Q_INVOKABLE QString title(const QVariant &record) const;
    /// The cover address of a record of either shape; empty when it has none.
    Q_INVOKABLE QString image(const QVariant &record, bool cover = false) const;

    /// A description's HTML as it is shown: no pictures (rich text that must fetch nothing), no
    /// style or script elements.
    Q_INVOKABLE QString shownDescription(const QString &html) const;

    /// The JSON object behind a MediaRecord handle, a map or a JS object; empty for anything else.
    [[nodiscard]] static QJsonObject toJson(const QVariant &record);
};
