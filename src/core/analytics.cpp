/*
 * Records screen changes, searches and errors as one compact JSON object per line, appended to a
 * file in the application data directory. Each recorder builds its entry and hands it to append.
 * append stamps the UTC time with milliseconds, creates the directory if needed and opens the file
 * anew for each entry, so nothing stays open between calls. One process-wide instance is shared
 * between C++ and QML.
 */
#include "core/analytics.h"
#include "core/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QStandardPaths>

Analytics::Analytics(QObject *parent)
    : QObject(parent)
{
}

Analytics *Analytics::instance()
{
    // Created on first use with no parent and never deleted, so it lives as long as the process.
    static Analytics *analytics = new Analytics();
    return analytics;
}

Analytics *Analytics::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps the QML engine from deleting the shared instance when it lets go of it.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

QString Analytics::filePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/analytics.jsonl");
}

void Analytics::setCurrentScreen(const QString &name)
{
    append({{QStringLiteral("kind"), QStringLiteral("screen")}, {QStringLiteral("name"), name}});
    emit screenChanged(name);
}

void Analytics::logSearch(const QString &term)
{
    append({{QStringLiteral("kind"), QStringLiteral("search")}, {QStringLiteral("term"), term}});
}

void Analytics::recordError(const QString &error, const QString &stack, bool fatal)
{
    append({{QStringLiteral("kind"), QStringLiteral("error")},
            {QStringLiteral("fatal"), fatal},
            {QStringLiteral("error"), error},
            {QStringLiteral("stack"), stack}});
}

void Analytics::append(QJsonObject entry)
{
    entry.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::WriteOnly)) {
        // Not through a category: a message handler that records warnings would come back here.
        std::fprintf(stderr, "analytics: cannot write %s\n", qPrintable(path));
        return;
    }
    file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}
