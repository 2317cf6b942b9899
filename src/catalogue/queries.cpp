/*
 * Loads each GraphQL document from the module's Qt resources on first use and pulls one list out
 * of an answer's "Page". A missing resource ends the program through qFatal, so a document
 * accessor never hands back an empty text.
 */
#include "catalogue/queries.h"
#include "core/guard.h"

#include <QFile>

namespace {
QString readDocument(const char *file)
{
    QFile resource(QStringLiteral(":/qt/qml/Ketra/catalogue/queries/") + QLatin1String(file));
    if (!resource.open(QIODevice::ReadOnly))
        qFatal("the catalogue document %s is missing from the resources", file);
    return QString::fromUtf8(resource.readAll());
}
}

const QString &CatalogueQueries::mediaPage()
{
    // A function-local static is built on the first call only, and the language makes that
    // one-time setup thread-safe; every later call returns the same text.
    static const QString document = readDocument("media_page.graphql");
    return document;
}

const QString &CatalogueQueries::airingSchedule()
{
    static const QString document = readDocument("airing_schedule.graphql");
    return document;
}

const QString &CatalogueQueries::mediaCharacters()
{
    static const QString document = readDocument("media_characters.graphql");
    return document;
}

const QString &CatalogueQueries::libraryMedia()
{
    static const QString document = readDocument("library_media.graphql");
    return document;
}

QJsonArray CatalogueQueries::pageList(const std::optional<QJsonObject> &data, const QString &key)
{
    if (!data)
        throw KetraError(kCannotReach);
    const QJsonValue page = data->value(QStringLiteral("Page"));
    if (!page.isObject())
        throw KetraError(QStringLiteral("the answer has no \"Page\""));
    const QJsonValue list = page.toObject().value(key);
    // A null or absent list is an empty page, not an error; any other non-array value throws with
    // the key named in the message.
    if (list.isNull() || list.isUndefined())
        return {};
    if (!list.isArray())
        throw KetraError(QStringLiteral("the answer's \"%1\" is not a list").arg(key));
    return list.toArray();
}
