#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

/// One change of a list entry, as SaveMediaListEntry or DeleteMediaListEntry sends it.
struct ListChange {
    int mediaId = 0;
    /// The entry's id when known (needed to delete).
    std::optional<int> entryId;
    bool remove = false;
    std::optional<QString> status;
    std::optional<int> progress;
    std::optional<double> score;
    /// MyAnimeList's `is_rewatching` (AniList says REPEATING in the status instead).
    std::optional<bool> rewatching;

    /// The mutation's variables: only what the change sets.
    [[nodiscard]] QJsonObject variables() const;
    /// This change followed by `later` of the same entry: the later one's fields win, except
    /// that progress never goes down; a removal supersedes everything before it.
    [[nodiscard]] ListChange then(const ListChange &later) const;
    [[nodiscard]] bool operator==(const ListChange &other) const = default;
};

/// A list entry's state as the progress rule sees it.
struct ListEntryState {
    QString status;
    int progress = 0;
};

/// What watching an episode does to the entry: nothing below the threshold or when progress
/// would not rise; otherwise progress becomes the episode's number, Planning (or no entry, with
/// `autoAdd`) becomes Watching, and the last episode makes it Completed.
[[nodiscard]] std::optional<ListChange> progressAfterWatching(int mediaId, const std::optional<ListEntryState> &entry,
                                                              int episode, std::optional<int> episodes,
                                                              double watchedFraction, double threshold, bool autoAdd);
/// The toast after a tracked episode: "AniList: 8 / 12" ("AniList: 8" without an episode count).
[[nodiscard]] QString progressToast(int progress, std::optional<int> episodes);
