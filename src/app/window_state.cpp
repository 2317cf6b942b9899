/*
 * Picks the main window's starting size from window.ini in the config folder, and writes the size
 * back there when QML saves it.
 */
#include "app/window_state.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/window.ini");
}
}

WindowState::WindowState(QObject *parent)
    : QObject(parent)
{
    const QSize saved = QSettings(storePath(), QSettings::IniFormat).value(QStringLiteral("size")).toSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableSize() : QSize(1280, 800);
    // A missing size, or one below 360×480, is dropped for the first-start size. For example,
    // 1024×700 available gives 1024×700, while 1920×1080 gives 1280×800.
    m_initial = saved.isValid() && saved.width() >= 360 && saved.height() >= 480 ? saved : firstStartSize(available);
}

QSize WindowState::firstStartSize(const QSize &available)
{
    return QSize(1280, 800).boundedTo(available);
}

void WindowState::save(int width, int height)
{
    QSettings s(storePath(), QSettings::IniFormat);
    s.setValue(QStringLiteral("size"), QSize(width, height));
}
