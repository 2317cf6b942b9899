/*
 * Derives per-episode facts for the demo titles from fixed inputs. A seeded DemoRandom makes
 * episode names and orders repeat exactly for the same inputs. Instants are written as UTC ISO
 * 8601 text. One episode of one title is singled out as the broken one.
 */
#include "demo_episodes.h"
#include "demo_random.h"

#include <QDateTime>

QString DemoEpisodes::name(const DemoTitle &title, int number)
{
    static const QStringList patterns = {
        QStringLiteral("The %1 Returns"),     QStringLiteral("Under the %1"),        QStringLiteral("A %1 for Two"),
        QStringLiteral("%1 and Promises"),    QStringLiteral("Where the %1 Sleeps"), QStringLiteral("Goodbye, %1"),
        QStringLiteral("The Night of the %1"), QStringLiteral("One More %1"),        QStringLiteral("%1, Again"),
    };
    // Seeding with the slug hash plus the number gives each episode of a title its own name, and
    // the same name on every run.
    DemoRandom rng(demoHash(title.slug) + std::uint64_t(number));
    return rng.pick(patterns).arg(rng.pick(DemoWords::nouns()).english);
}

QList<int> DemoEpisodes::shuffled(int count, std::uint64_t seed)
{
    QList<int> numbers;
    for (int n = 1; n <= count; ++n)
        numbers.append(n);
    DemoRandom rng(seed);
    // Fisher–Yates: each position from the end swaps with one at or before it, so a count of 0 or
    // 1 comes back unchanged.
    for (qsizetype i = numbers.size() - 1; i > 0; --i)
        numbers.swapItemsAt(i, rng.range(0, int(i)));
    return numbers;
}

QString DemoEpisodes::isoUtc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODateWithMs);
}

bool DemoEpisodes::isBrokenEpisode(const DemoCatalogue &catalogue, const DemoTitle &title, int number, qint64 now)
{
    if (number != 2)
        return false;
    // Only the first title in catalogue order with at least twelve aired episodes counts; if no
    // title has that many, nothing is broken.
    for (const DemoTitle &candidate : catalogue.titles()) {
        if (candidate.airedCount(now) >= 12)
            return candidate.id == title.id;
    }
    return false;
}
