/*
 * Holds the application's settings as one JSON object in function-local statics, read back through
 * typed getters. load checks and parses a file, for instance one chosen by resolvePath, and passes
 * the object to set. set replaces the settings and keeps the names that
 * SettingsTypes::dropWrongTypes returns for them. When a key is absent or has another type, the
 * getters return an empty text, a given fallback or an empty list, and text warns once per missing
 * key.
 */
#include "core/app_config.h"
#include "core/log.h"
#include "core/settings_types.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {
QJsonObject &settings()
{
    static QJsonObject s;
    return s;
}
QString &settingsPath()
{
    static QString p;
    return p;
}
QStringList &wrongTypes()
{
    static QStringList names;
    return names;
}
// A settings file is a few kilobytes; anything near this is not one.
constexpr qint64 kLargestSettingsFile = 1024 * 1024;
void reportMissing(const QString &key)
{
    // Kept across calls so that each missing key is warned about once per process, however often
    // it is read.
    static QSet<QString> reported;
    if (reported.contains(key))
        return;
    reported.insert(key);
    qCWarning(lcApp).noquote() << "setting" << key << "is missing in" << settingsPath();
}
}

std::optional<QString> AppConfig::load(const QString &path)
{
    // A device or a pipe would be read for ever: only a regular file of a sane size is read.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("settings file %1 is not a regular file").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read settings file %1: %2").arg(path, file.errorString());
    // Reading one byte past the limit is enough to tell a too-large file from a full-size one
    // without reading the rest.
    const QByteArray text = file.read(kLargestSettingsFile + 1);
    if (file.size() > kLargestSettingsFile || text.size() > kLargestSettingsFile)
        return QStringLiteral("settings file %1 is larger than 1 MB").arg(path);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("settings file %1 is not valid JSON: %2 at offset %3")
            .arg(path, error.errorString())
            .arg(error.offset);
    if (!doc.isObject())
        return QStringLiteral("settings file %1 is not valid JSON: the top level must be an object").arg(path);
    set(doc.object(), QFileInfo(path).absoluteFilePath());
    return std::nullopt;
}

void AppConfig::set(const QJsonObject &values, const QString &path)
{
    settings() = values;
    settingsPath() = path;
    wrongTypes() = SettingsTypes::dropWrongTypes(settings());
    if (!wrongTypes().isEmpty())
        qCWarning(lcApp).noquote() << "settings of the wrong type are treated as unset:" << wrongTypes().join(QStringLiteral(", "));
}

QStringList AppConfig::wrongSettings()
{
    return wrongTypes();
}

QString AppConfig::resolvePath(const QStringList &arguments)
{
    // The value may be the next argument: {"app", "--config", "a.json"} gives "a.json". A trailing
    // "--config" with nothing after falls through to the "--config=" form, then to KETRA_CONFIG,
    // the user file and the files beside the binary.
    const qsizetype at = arguments.indexOf(QStringLiteral("--config"));
    if (at >= 0 && at + 1 < arguments.size())
        return arguments.at(at + 1);
    for (const QString &arg : arguments) {
        if (arg.startsWith(QStringLiteral("--config=")))
            return arg.mid(9);
    }
    const QString fromEnv = qEnvironmentVariable("KETRA_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString userFile =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/ketra.json");
    if (QFileInfo::exists(userFile))
        return userFile;
    // Beside the binary in a build tree, then the installed default.
    const QDir appDir(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {QStringLiteral("config/ketra.json"), QStringLiteral("../config/ketra.json"),
                                     QStringLiteral("../share/ketra/ketra.json")}) {
        if (QFileInfo::exists(appDir.filePath(candidate)))
            return QDir::cleanPath(appDir.filePath(candidate));
    }
    // With no candidate present the build-tree path is still returned, so a later load reports it
    // as unreadable.
    return appDir.filePath(QStringLiteral("config/ketra.json"));
}

QString AppConfig::path()
{
    return settingsPath();
}

QJsonValue AppConfig::value(const QString &key)
{
    return settings().value(key);
}

QString AppConfig::text(const QString &key)
{
    const QJsonValue v = settings().value(key);
    // An empty string counts as missing and is reported like an absent key.
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    // A whole number is returned as its digits, e.g. 8080 gives "8080".
    if (v.isDouble())
        return QString::number(v.toInteger());
    reportMissing(key);
    return {};
}

QString AppConfig::baseUrl(const QString &key)
{
    QString url = text(key);
    // Every trailing slash is removed, so a value ending in "//" loses both, and callers can
    // append paths that start with "/".
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

bool AppConfig::flag(const QString &key, bool fallback)
{
    const QJsonValue v = settings().value(key);
    // Only a JSON boolean counts: the text "true" or the number 1 gives the fallback.
    return v.isBool() ? v.toBool() : fallback;
}

double AppConfig::number(const QString &key, double fallback)
{
    const QJsonValue v = settings().value(key);
    return v.isDouble() ? v.toDouble() : fallback;
}

QStringList AppConfig::list(const QString &key)
{
    QStringList out;
    // A value that is not an array gives an empty list, and items that are not strings become
    // empty texts.
    const QJsonArray items = settings().value(key).toArray();
    for (const QJsonValue &item : items)
        out.append(item.toString());
    return out;
}
