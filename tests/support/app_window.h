#pragma once
#include <QSize>
#include <QString>
#include <memory>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

/// The application's main window made in this process as start-up makes it: Main.qml with the
/// image cache. The process-wide instances must be made first (initInstances).
class AppWindow
{
public:
    AppWindow();
    /// Closes the window and lets its deferred deletions run.
    ~AppWindow();

    /// Loads the window, at `size` when one is given, and waits until it is active and the main
    /// page has built all its tabs.
    [[nodiscard]] bool open(QSize size = {});
    [[nodiscard]] QQmlApplicationEngine *engine() const { return m_engine.get(); }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    /// The first item named `name` in the window, its popups and sheets included.
    [[nodiscard]] QQuickItem *find(const QString &name) const;

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
