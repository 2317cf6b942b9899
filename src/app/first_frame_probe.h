#pragma once
class QQuickWindow;

/// Prints "first-frame <ms since process start> <peak RSS kB>" when the window shows its first
/// frame, then quits. Used by the cold-start benchmark.
void reportFirstFrameAndQuit(QQuickWindow *window);
