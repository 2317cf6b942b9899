#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJsonObject;

/// The desktop stand-in for the analytics and crash-report service: one JSON object a line
/// in "analytics.jsonl" of the data directory.
class Analytics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Analytics *instance();
    static Analytics *create(class QQmlEngine *, class QJSEngine *);

    /// Sets the current screen name.
    Q_INVOKABLE void setCurrentScreen(const QString &name);
    /// Logs a search event with its term.
    Q_INVOKABLE void logSearch(const QString &term);
    /// Records an error with its stack trace.
    void recordError(const QString &error, const QString &stack, bool fatal);
    /// The log file in use.
    [[nodiscard]] QString filePath() const;

signals:
    void screenChanged(const QString &name);

private:
    explicit Analytics(QObject *parent = nullptr);
    void append(QJsonObject entry);
};
