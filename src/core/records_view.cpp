/*
 * Turns a record handle into its JSON object and passes it to the shared field functions, so a
 * handle that is not a MediaRecord reads like an empty record.
 */
#include "core/records_view.h"
#include "core/media_fields.h"
#include "core/media_record.h"


QString RecordsView::title(QObject *record) const
{
    return getEnimeTitle(toJson(record));
}

QString RecordsView::image(QObject *record, bool cover) const
{
    return getEnimeImage(toJson(record), cover);
}

QJsonObject RecordsView::toJson(QObject *record)
{
    const auto *handle = qobject_cast<MediaRecord *>(record);
    return handle ? handle->json() : QJsonObject();
}

QString RecordsView::shownDescription(const QString &html) const
{
    // The leading :: calls the free function of the same name instead of this method, which would
    // call itself.
    return ::shownDescription(html);
}
