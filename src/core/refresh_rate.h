#pragma once
#include <QList>
#include <QString>

/// One display mode as the display reports it.
struct DisplayMode {
    int id = 0;
    int width = 0;
    int height = 0;
    double refreshRate = 0;
};

/// The fastest mode with the active mode's size; the earliest wins a tie, the active mode when none is faster.
[[nodiscard]] DisplayMode pickHighestRefreshMode(const QList<DisplayMode> &supported, const DisplayMode &active);
