#include "core/media_fields.h"

#include <QJsonValue>

namespace {
const QString kNoTitle = QStringLiteral("  👾  ");

// A cover address: an image object's "large", or the text itself.
QString addressOf(const QJsonValue &value)
{
    if (value.isObject())
        return value.toObject().value(QStringLiteral("large")).toString();
    return value.toString();
}

bool isSet(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}
}

QString getEnimeTitle(const QJsonObject &record)
{
    const QJsonValue title = record.value(QStringLiteral("title"));
    if (title.isString())
        return title.toString();
    const QJsonObject names = title.toObject();
    for (const char *key : {"native", "userPreferred", "japanese", "english", "romaji"}) {
        const QJsonValue name = names.value(QLatin1String(key));
        if (isSet(name))
            return name.isString() ? name.toString() : name.toVariant().toString();
    }
    return kNoTitle;
}

QString getEnimeImage(const QJsonObject &record, bool cover)
{
    if (!record.contains(QStringLiteral("anime")) || cover)
        return addressOf(record.value(QStringLiteral("coverImage")));
    const QJsonValue image = record.value(QStringLiteral("image"));
    if (isSet(image))
        return image.toString();
    return addressOf(record.value(QStringLiteral("anime")).toObject().value(QStringLiteral("coverImage")));
}
