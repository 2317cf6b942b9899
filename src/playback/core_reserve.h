#pragma once
#include "playback/mpv_player.h"

/// One mpv core made ahead of need, off the window's thread: a player page that opens finds its
/// core ready, instead of making one while its first frame and its requests wait. Made once the
/// first page is up, and again when a player page closes.
namespace CoreReserve {
/// Starts making the reserve core unless there is one; needs a running application.
void fill();
/// The reserve core if one is ready and starts at `levels`, for a player that draws to a
/// render item; null otherwise.
[[nodiscard]] MpvHandlePtr take(const PlaybackLevels &levels);
/// Whether a core is made and waits to be taken.
[[nodiscard]] bool ready();
}
