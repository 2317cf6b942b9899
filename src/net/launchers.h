#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/// Opens pages outside the application: the desktop's default browser and the chat group.
class Launchers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Launchers *instance();
    static Launchers *create(class QQmlEngine *, class QJSEngine *);

    /// Opens an http or https address (leading blanks ignored) in the default browser; false and
    /// one "openChromeSafariBrowser error: " line for anything else or when the desktop refuses.
    Q_INVOKABLE bool openChromeSafariBrowser(const QString &url);
    /// Opens the address the setting `key` holds; an empty setting opens nothing and a toast
    /// names it. False when nothing was opened.
    Q_INVOKABLE bool openSetting(const QString &key);
    /// Opens the chat group's card where the desktop has a handler for its scheme, else its web
    /// join page. Returns at once; the desktop is asked in the background. With a setting of the
    /// group empty, only a toast names it.
    Q_INVOKABLE void launchQQ();

    /// The group-card link and the web join page, from the settings.
    [[nodiscard]] static QUrl groupCardUrl();
    [[nodiscard]] static QUrl joinPageUrl();
    /// Whether the desktop registers an application for the URL scheme (xdg-mime, at most 3 s).
    static QCoro::Task<bool> hasSchemeHandler(QString scheme);

private:
    // Not default-constructible from outside, so that QML takes the one instance from create().
    Launchers() = default;
    static QCoro::Task<> openGroup();
};
