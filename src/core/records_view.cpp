#include "core/records_view.h"
#include "core/media_fields.h"
#include "core/media_record.h"

#include <QJSValue>

QString RecordsView::title(const QVariant &record) const
{
    return getEnimeTitle(toJson(record));
}

QString RecordsView::image(const QVariant &record, bool cover) const
{
    return getEnimeImage(toJson(record), cover);
}

QJsonObject RecordsView::toJson(const QVariant &record)
{
    if (record.metaType() == QMetaType::fromType<QJSValue>())
        return toJson(record.value<QJSValue>().toVariant());
    if (auto *handle = qobject_cast<MediaRecord *>(record.value<QObject *>()))
        return handle->json();
    if (record.metaType() == QMetaType::fromType<QVariantMap>())
        return QJsonObject::fromVariantMap(record.toMap());
    if (record.metaType() == QMetaType::fromType<QJsonObject>())
        return record.toJsonObject();
    return {};
}

QString RecordsView::shownDescription(const QString &html) const
{
    return ::shownDescription(html);
}
