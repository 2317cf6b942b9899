/*
 * Scans the supported modes once and keeps the active mode unless a mode of the same size is
 * strictly faster.
 */
#include "core/refresh_rate.h"

DisplayMode pickHighestRefreshMode(const QList<DisplayMode> &supported, const DisplayMode &active)
{
    DisplayMode best = active;
    for (const DisplayMode &mode : supported) {
        // Because the rate must be strictly greater, the earlier of two equal rates wins: with an
        // active 60 Hz mode and modes of 120, 144 and 144 at that size, the first 144 is picked.
        if (mode.width == active.width && mode.height == active.height && mode.refreshRate > best.refreshRate)
            best = mode;
    }
    return best;
}
