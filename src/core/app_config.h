#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

/// The deployment settings: one JSON object read at start-up, never changed while running.
class AppConfig
{
public:
    /// Reads and parses the settings file; answers the fault text when it cannot.
    [[nodiscard]] static std::optional<QString> load(const QString &path);
    /// Replaces the settings in force (tests, tools); settings of the wrong type are left out and logged.
    static void set(const QJsonObject &settings, const QString &path = {});
    /// The settings the last set() left out for their type.
    [[nodiscard]] static QStringList wrongSettings();
    /// The settings file: `--config`, KETRA_CONFIG, ketra.json in the user's config dir, the file beside
    /// the binary, the installed default in share/ketra, in that order.
    [[nodiscard]] static QString resolvePath(const QStringList &arguments);

    [[nodiscard]] static QString path();
    [[nodiscard]] static QJsonValue value(const QString &key);
    /// A text setting; a missing or empty one is logged once and answers an empty text.
    [[nodiscard]] static QString text(const QString &key);
    /// A base address without trailing "/" (empty when missing, logged once).
    [[nodiscard]] static QString baseUrl(const QString &key);
    [[nodiscard]] static bool flag(const QString &key, bool fallback);
    [[nodiscard]] static double number(const QString &key, double fallback);
    [[nodiscard]] static QStringList list(const QString &key);
};
