#pragma once
#include "api/skip_times.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

/// The skip times the service answered, kept in a SQLite file (WAL) in the cache dir: an
/// episode's intervals for a week, "nothing known" for a day (it may be measured meanwhile).
class SkipTimesStore
{
public:
    /// Milliseconds since the epoch; tests set the clock.
    using Clock = std::function<qint64()>;
    static constexpr std::chrono::hours kKnownFor{24 * 7};
    static constexpr std::chrono::hours kNothingKnownFor{24};

    /// Opens (or makes) the store at `path`; a broken file is moved aside and an empty one begun.
    explicit SkipTimesStore(const QString &path, Clock clock = {});
    ~SkipTimesStore();
    SkipTimesStore(const SkipTimesStore &) = delete;
    SkipTimesStore &operator=(const SkipTimesStore &) = delete;

    /// The store of the running application, in the cache dir.
    static SkipTimesStore &instance();
    [[nodiscard]] static QString defaultPath();

    /// What was kept for the episode and is still fresh; Known or NothingKnown, marked cached.
    [[nodiscard]] std::optional<SkipTimes> find(int malId, int episode) const;
    /// Keeps a Known or NothingKnown answer; anything else is not kept.
    void keep(int malId, int episode, const SkipTimes &times);

private:
    QString m_connection;
    Clock m_clock;
};
