/*
 * Loads the account's GraphQL documents from the Qt resources, each one on its first use, and
 * keeps it for the rest of the process. A missing resource ends the program through qFatal.
 */
#include "account/account_documents.h"

#include <QFile>

namespace {
QString readDocument(const char *file)
{
    QFile resource(QStringLiteral(":/qt/qml/Ketra/account/queries/") + QLatin1String(file));
    if (!resource.open(QIODevice::ReadOnly))
        qFatal("the account document %s is missing from the resources", file);
    return QString::fromUtf8(resource.readAll());
}
}

// Each expansion defines one accessor with its own function-local static, which C++ initializes
// exactly once, even when several threads call it.
#define KETRA_DOCUMENT(function, file)                   \
    const QString &AccountDocuments::function()          \
    {                                                    \
        static const QString document = readDocument(file); \
        return document;                                 \
    }

KETRA_DOCUMENT(viewer, "viewer.graphql")
KETRA_DOCUMENT(mediaListCollection, "media_list_collection.graphql")
KETRA_DOCUMENT(mediaListEntry, "media_list_entry.graphql")
KETRA_DOCUMENT(saveMediaListEntry, "save_media_list_entry.graphql")
KETRA_DOCUMENT(deleteMediaListEntry, "delete_media_list_entry.graphql")
KETRA_DOCUMENT(mediaByMalIds, "media_by_mal_ids.graphql")
KETRA_DOCUMENT(mediaMalId, "media_mal_id.graphql")
