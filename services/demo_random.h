#pragma once
#include <QList>
#include <QString>
#include <cstdint>

/// A small seeded generator (splitmix64): the same seed gives the same demo data on every
/// machine, which std's distributions do not promise.
class DemoRandom
{
public:
    explicit DemoRandom(std::uint64_t seed) : m_state(seed) {}

    /// The next raw 64-bit value.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A whole number in [low, high].
    int range(int low, int high) { return low + int(next() % std::uint64_t(high - low + 1)); }
    /// True with the given chance in percent.
    bool chance(int percent) { return range(0, 99) < percent; }
    /// One element of a non-empty list.
    template<typename T>
    const T &pick(const QList<T> &list) { return list.at(range(0, int(list.size()) - 1)); }

private:
    std::uint64_t m_state;
};

/// A stable 64-bit hash of a text, to seed per-item generators.
inline std::uint64_t demoHash(const QString &text)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}
