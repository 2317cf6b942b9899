#pragma once
#include <QString>

class QQuickWindow;

/// Prints "first-frame <ms since process start> <peak RSS kB>" when the window shows its first
/// frame; given the object name of a page, also "first-page <ms> <kB>" when a frame first shows
/// that page. Then quits. Used by the cold-start benchmark.
void reportFirstFrameAndQuit(QQuickWindow *window, const QString &firstPage = {});
