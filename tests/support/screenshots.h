#pragma once
#include <QString>

class QImage;
class QQuickWindow;

/// Screenshots for looking at by eye, saved only when KETRA_SCREENSHOT_DIR names a folder.
namespace Screenshots {
/// True when screenshots are asked for.
[[nodiscard]] bool wanted();
/// Saves `picture` as NAME.png; false when it could not be written.
bool save(const QImage &picture, const QString &name);
/// Saves `window` in the light theme as NAME-light.png and in the dark one as NAME-dark.png,
/// then puts the light theme back.
bool saveBothThemes(QQuickWindow *window, const QString &name);
/// Saves `window` as NAME.png in the theme in force, once its colour animations have run.
bool saveWindow(QQuickWindow *window, const QString &name);
}
