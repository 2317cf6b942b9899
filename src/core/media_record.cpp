#include "core/media_record.h"

#include <QQmlEngine>

MediaRecord::MediaRecord(const QJsonObject &json)
    : m_json(json)
{
    // Owners hold it through shared pointers; the QML engine must never collect it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

MediaRecordPtr MediaRecord::create(const QJsonObject &json)
{
    return MediaRecordPtr(new MediaRecord(json), &QObject::deleteLater);
}

MediaRecordPtr MediaRecord::fromHandle(QObject *handle)
{
    auto *record = qobject_cast<MediaRecord *>(handle);
    return record ? record->sharedFromThis() : MediaRecordPtr();
}

void MediaRecord::set(const QString &key, const QJsonValue &value)
{
    m_json.insert(key, value);
    emit changed();
}
