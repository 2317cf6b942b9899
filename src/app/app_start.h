#pragma once
#include <QObject>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

/// What start-up leaves until the window shows its first page: the font faces that page does not
/// draw, the window icon and libmpv. The root asks for it once, as it builds that page.
class AppStart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AppStart(QObject *parent = nullptr);
    /// Does it after the window's next frame. Runs once per process; later calls do nothing.
    Q_INVOKABLE void finishAfterFirstPage(QQuickWindow *window);

signals:
    /// The window has drawn the first page, and the rest of start-up has begun.
    void firstPageShown();
};
