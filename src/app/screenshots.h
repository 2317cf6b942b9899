#pragma once
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>


/// Pictures of the application's view: everything below the toast layer.
class Screenshots : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Screenshots *instance();
    static Screenshots *create(class QQmlEngine *, class QJSEngine *);

    /// The root registers its window and the toast layer that pictures leave out.
    Q_INVOKABLE void attach(QQuickWindow *window, QQuickItem *toastLayer);
    /// Saves a picture to "screenshot.png" in the temporary directory and a copy into the
    /// pictures folder; says how it went in a toast. Never fails.
    Q_INVOKABLE void takeAppScreenshot();
    /// The same, awaitable; answers whether the picture reached the album.
    QCoro::Task<bool> take();
    /// PNG bytes of the window at its physical resolution, without the toast layer.
    [[nodiscard]] QByteArray obtainScreenshotData() const;
    /// Where the album copies go.
    [[nodiscard]] static QString albumDir();

private:
    // Not default-constructible from outside, so that QML takes the one instance from create().
    Screenshots() = default;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_toastLayer;
};
