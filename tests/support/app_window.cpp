/*
 * Wraps a QML engine that loads Main.qml with the image cache, and finds items by name in the
 * window it makes. find returns null until open has set the window. The destructor closes the
 * window and drops the engine before it flushes deferred deletions, so the engine's objects are
 * gone before the next test.
 */
#include "support/app_window.h"
#include "net/image_cache.h"
#include "support/quick_items.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

AppWindow::AppWindow()
    : m_engine(std::make_unique<QQmlApplicationEngine>())
{
}

AppWindow::~AppWindow()
{
    if (m_window)
        m_window->close();
    m_engine.reset();
    // Runs the queued deleteLater deletions now, while this object still controls the event loop,
    // rather than at some later loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool AppWindow::open(QSize size)
{
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageCache(m_engine.get());
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Ketra/qml/Main.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    if (!m_window)
        return false;
    if (size.isValid())
        m_window->resize(size);
    m_window->requestActivate();
    if (!QTest::qWaitForWindowActive(m_window))
        return false;
    // The main page builds its hidden tabs after the first frame: tests start with all of them.
    return QTest::qWaitFor([this] {
        const QQuickItem *main = find(QStringLiteral("myHomePage"));
        return main && main->property("tabsBuilt").toBool();
    });
}

QQuickItem *AppWindow::find(const QString &name) const
{
    return m_window ? QuickItems::findItem(m_window->contentItem(), name) : nullptr;
}
