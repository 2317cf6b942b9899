#include "support/screenshots.h"
#include "core/theme_manager.h"
#include "core/theme_state.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QTest>

namespace {
/// Switches the theme and waits until its colours have moved all the way.
void setDark(bool dark)
{
    ThemeManager::setIsDark(dark);
    ThemeState::instance()->reload();
    const QColor target = ThemeManager::getThemeData(dark).pageBackground;
    TestEnv::waitFor([&target] { return ThemeState::instance()->pageBackground() == target; }, 5000);
}

/// Items that follow a colour with an animation of their own (tap targets) lag the theme by a
/// fifth of a second and say nothing when done. Only pictures depend on this wait, no check does.
void letColoursSettle()
{
    QTest::qWait(300);
}
}

bool Screenshots::wanted()
{
    return !qEnvironmentVariable("KETRA_SCREENSHOT_DIR").isEmpty();
}

bool Screenshots::save(const QImage &picture, const QString &name)
{
    return !wanted() || picture.save(QDir(qEnvironmentVariable("KETRA_SCREENSHOT_DIR")).filePath(name + QStringLiteral(".png")));
}

bool Screenshots::saveBothThemes(QQuickWindow *window, const QString &name)
{
    if (!wanted())
        return true;
    bool saved = true;
    for (bool dark : {false, true}) {
        setDark(dark);
        letColoursSettle();
        saved &= save(window->grabWindow(), name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
    }
    setDark(false);
    return saved;
}

bool Screenshots::saveWindow(QQuickWindow *window, const QString &name)
{
    if (!wanted())
        return true;
    letColoursSettle();
    return save(window->grabWindow(), name);
}
