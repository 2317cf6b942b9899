/*
 * Registers the update-metadata path: a file of that name in the data directory is served as it
 * is, and otherwise a generated JSON with one output element carrying the given version name and
 * build number is answered.
 */
#include "update_metadata.h"
#include "static_files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

void registerUpdateMetadata(ServiceHost &host, const QString &version, int build)
{
    const QString dataDir = host.dataDir();
    host.handle(QStringLiteral("/apk/v4/output-metadata.json"), [dataDir, version, build](const ServiceRequest &request) {
        ServiceResponse file = serveStaticFile(dataDir, request);
        // Only a whole-file 200 is passed on; a 404, and also a ranged 206 or 416, falls through
        // to the generated answer.
        if (file.status == 200)
            return file;
        const QJsonObject element{{QStringLiteral("type"), QStringLiteral("ONE_OF_MANY")},
                                  {QStringLiteral("outputFile"), QStringLiteral("app-arm64-v8a-release.apk")},
                                  {QStringLiteral("versionName"), version},
                                  {QStringLiteral("versionCode"), build}};
        const QJsonObject metadata{{QStringLiteral("version"), 3},
                                   {QStringLiteral("applicationId"), QStringLiteral("app.ketra")},
                                   {QStringLiteral("elements"), QJsonArray{element}}};
        return ServiceResponse::json(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
    });
}
