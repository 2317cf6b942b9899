/*
 * Caches skip-time answers per anime id and episode in a SQLite table, each row stamped with the
 * clock's milliseconds when it was kept. The constructor opens the file through SqliteFile under a
 * connection name of its own, and every query looks that connection up by name. find counts a row
 * as fresh for a week when intervals were found and for a day when nothing was. keep overwrites
 * the row of the same key. The application's instance is made on first use and deleted by a post
 * routine.
 */
#include "api/skip_times_store.h"
#include "core/log.h"
#include "core/sqlite_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>

namespace {
// Layout 1: one table keyed by (mal_id, episode), plus a select that reads every column.
const SqliteLayout kLayout{
    1,
    {"CREATE TABLE IF NOT EXISTS skip_times (mal_id INTEGER NOT NULL, episode INTEGER NOT NULL, found INTEGER NOT NULL, "
     "entries TEXT NOT NULL, fetched INTEGER NOT NULL, PRIMARY KEY (mal_id, episode)) WITHOUT ROWID"},
    {},
    {"SELECT mal_id, episode, found, entries, fetched FROM skip_times LIMIT 1"},
};

// QSqlDatabase connections are global by name, so each store takes its own: skipTimes-1, then
// skipTimes-2.
QString nextConnectionName()
{
    static int count = 0;
    return QStringLiteral("skipTimes-%1").arg(++count);
}
}

SkipTimesStore::SkipTimesStore(const QString &path, Clock clock)
    : m_connection(nextConnectionName())
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    (void)SqliteFile::openOrReplace(m_connection, path, kLayout, lcPlayer(), QStringLiteral("The skip times store"));
}

SkipTimesStore::~SkipTimesStore()
{
    SqliteFile::close(m_connection);
}

namespace {
SkipTimesStore *g_store = nullptr;
}

SkipTimesStore &SkipTimesStore::instance()
{
    // Closed with the application, while the SQL drivers are still there.
    if (!g_store) {
        g_store = new SkipTimesStore(defaultPath());
        // Deletion runs as QCoreApplication shuts down, which closes the connection before the
        // drivers go.
        qAddPostRoutine([] {
            delete g_store;
            g_store = nullptr;
        });
    }
    return *g_store;
}

QString SkipTimesStore::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("skip-times.sqlite"));
}

std::optional<SkipTimes> SkipTimesStore::find(int malId, int episode) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT found, entries, fetched FROM skip_times WHERE mal_id = ? AND episode = ?"));
    query.addBindValue(malId);
    query.addBindValue(episode);
    if (!query.exec() || !query.next())
        return std::nullopt;
    const bool found = query.value(0).toBool();
    // Example: a Known row fetched 8 days ago has age 691,200,000 ms, past the week's 604,800,000,
    // so it is not returned. A negative age, from a clock set back, is not returned either.
    const qint64 age = m_clock() - query.value(2).toLongLong();
    const auto keptFor = found ? kKnownFor : kNothingKnownFor;
    if (age < 0 || age >= std::chrono::duration_cast<std::chrono::milliseconds>(keptFor).count())
        return std::nullopt;
    // The third field marks the answer as coming from the cache. Entries are parsed only for a
    // Known row.
    SkipTimes times{found ? SkipTimes::State::Known : SkipTimes::State::NothingKnown,
                    found ? SkipTimes::entriesFromJson(query.value(1).toByteArray()) : QList<SkipTimesEntry>(), true};
    return times;
}

void SkipTimesStore::keep(int malId, int episode, const SkipTimes &times)
{
    // Unavailable answers are never stored, so the next lookup asks again.
    if (times.state == SkipTimes::State::Unavailable)
        return;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO skip_times (mal_id, episode, found, entries, fetched) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(malId);
    query.addBindValue(episode);
    // found holds 1 for Known and 0 for NothingKnown, the only two states that get this far.
    query.addBindValue(times.state == SkipTimes::State::Known ? 1 : 0);
    query.addBindValue(QString::fromUtf8(times.entriesJson()));
    query.addBindValue(m_clock());
    if (!query.exec())
        qCWarning(lcPlayer) << "skip times could not be kept for" << malId << episode;
}
