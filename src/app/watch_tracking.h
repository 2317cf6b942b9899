#pragma once

/// Lets the AniList account follow what the player reports watched: its progress rule then
/// runs as the user watches.
void followWatchedEpisodes();
