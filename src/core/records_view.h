#pragma once
#include <QJsonObject>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The record field helpers for views: `Records.title(record)` and `Records.image(record, cover)`
/// take a MediaRecord handle.
class RecordsView : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Records)
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The display title of a record; the no-title text for none.
    Q_INVOKABLE QString title(QObject *record) const;
    /// The cover address of a record; empty when it has none.
    Q_INVOKABLE QString image(QObject *record, bool cover = false) const;

    /// A description's HTML as it is shown: no pictures (rich text that must fetch nothing), no
    /// style or script elements.
    Q_INVOKABLE QString shownDescription(const QString &html) const;

private:
    /// The JSON object behind a MediaRecord handle; empty for anything else.
    [[nodiscard]] static QJsonObject toJson(QObject *record);
};
