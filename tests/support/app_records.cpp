/*
 * Reads back what the app recorded: variablesOf parses a logged request's body string as JSON and
 * takes its "variables", and analytics scans the analytics file one JSON entry per line, with
 * screenNames as its "screen"/"name" case.
 */
#include "support/app_records.h"
#include "core/analytics.h"

#include <QFile>
#include <QJsonDocument>

namespace AppRecords {
QJsonObject variablesOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
        .object()
        .value(QStringLiteral("variables"))
        .toObject();
}

QStringList analytics(const QString &kind, const QString &field)
{
    QStringList values;
    QFile file(Analytics::instance()->filePath());
    // A file that cannot be opened gives an empty list rather than a failure.
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A line that is not JSON, such as the empty piece after a final newline, parses to an
        // empty object and is skipped.
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value(QStringLiteral("kind")).toString() == kind)
            values.append(entry.value(field).toString());
    }
    return values;
}

QStringList screenNames()
{
    return analytics(QStringLiteral("screen"), QStringLiteral("name"));
}
}
