#pragma once
#include <QString>
#include <chrono>

/// Tells when a device says PLAYING while its position does not move: it took the address but
/// cannot play what is behind it.
class StallWatch
{
public:
    /// How long a PLAYING position may stand still before the device counts as stalled.
    static constexpr std::chrono::milliseconds defaultLimit{10000};

    explicit StallWatch(std::chrono::milliseconds limit = defaultLimit)
        : m_limit(limit)
    {
    }

    /// One reading at `now`; answers whether the device is stalled.
    bool update(const QString &state, qint64 position, std::chrono::milliseconds now);
    /// Forgets the readings (a new stream, a seek, a pause).
    void reset();
    [[nodiscard]] bool stalled() const { return m_stalled; }
    [[nodiscard]] std::chrono::milliseconds limit() const { return m_limit; }
    void setLimit(std::chrono::milliseconds limit) { m_limit = limit; }

private:
    std::chrono::milliseconds m_limit;
    qint64 m_position = -1;
    std::chrono::milliseconds m_since{-1};
    bool m_stalled = false;
};
