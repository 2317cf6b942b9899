/*
 * Opens SQLite stores under named Qt SQL connections. open checks the file with quick_check and
 * user_version, switches it to WAL, then runs the layout's upgrade, create and probe statements
 * and stamps the version. openOrReplace wraps open. On failure it leaves a file the user cannot
 * write in place; otherwise it moves the broken file aside with its -wal and -shm files, opens an
 * empty store, and may carry rows over. When even that fails it uses an in-memory database. Each
 * outcome is logged, and shown on screen at most once per path per run.
 */
#include "core/sqlite_file.h"
#include "core/toast.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <variant>

namespace {

// Answers the driver's error text on failure and nothing on success, so callers can write if (auto
// fault = run(...)).
std::optional<QString> run(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        return query.lastError().text();
    return std::nullopt;
}

// The first row's first value of a statement, or the fault.
std::variant<QVariant, QString> single(QSqlQuery &query, const QString &statement)
{
    if (auto fault = run(query, statement))
        return *fault;
    // A statement that returns no rows gives an invalid QVariant, which reads as 0 or as empty
    // text below.
    return query.next() ? query.value(0) : QVariant();
}

// The store's layout version; an empty file counts as the current one, another program's
// database as a fault. Changes nothing.
std::variant<int, QString> versionOf(QSqlQuery &query, int current)
{
    // A sound file gives the single row "ok"; any other text is taken as damage.
    const auto check = single(query, QStringLiteral("PRAGMA quick_check"));
    if (const auto *fault = std::get_if<QString>(&check))
        return *fault;
    if (std::get<QVariant>(check).toString() != u"ok")
        return QStringLiteral("the integrity check failed");
    const auto version = single(query, QStringLiteral("PRAGMA user_version"));
    if (const auto *fault = std::get_if<QString>(&version))
        return *fault;
    const int found = std::get<QVariant>(version).toInt();
    // A newer version is refused before anything is written: with current 2 and found 3, this
    // returns the fault.
    if (found > current)
        return QStringLiteral("it was written by a newer version");
    // A user_version of 0 fits both a fresh empty file and another program's database; the table
    // count tells them apart.
    if (found > 0)
        return found;
    const auto tables = single(query, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    if (const auto *fault = std::get_if<QString>(&tables))
        return *fault;
    if (std::get<QVariant>(tables).toInt() > 0)
        return QStringLiteral("it holds another program's tables");
    // Zero tables means a fresh file, which is treated as current, so no upgrade statements run on
    // it.
    return current;
}

std::optional<QString> prepareLayout(QSqlQuery &query, const SqliteLayout &layout, int found)
{
    // Upgrade statements run only when the stored version is lower; create statements run every
    // time.
    if (found < layout.version) {
        for (const char *statement : layout.upgrade) {
            if (auto fault = run(query, QLatin1String(statement)))
                return fault;
        }
    }
    for (const char *statement : layout.create) {
        if (auto fault = run(query, QLatin1String(statement)))
            return fault;
    }
    if (auto fault = run(query, QStringLiteral("PRAGMA user_version=%1").arg(layout.version)))
        return fault;
    for (const char *statement : layout.probes) {
        if (auto fault = run(query, QLatin1String(statement)))
            return fault;
    }
    return std::nullopt;
}

}

std::optional<QString> SqliteFile::open(const QString &connection, const QString &path, const SqliteLayout &layout)
{
    // openOrReplace calls close between attempts, so each attempt adds this connection name
    // afresh.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    const auto found = versionOf(query, layout.version);
    if (const auto *fault = std::get_if<QString>(&found))
        return *fault;
    // WAL and NORMAL are set only after the checks pass, so a file refused above keeps its journal
    // mode.
    for (const char *statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (auto fault = run(query, QLatin1String(statement)))
            return fault;
    }
    return prepareLayout(query, layout, std::get<int>(found));
}

void SqliteFile::close(const QString &connection)
{
    {
        // The handle lives in its own scope so it is destroyed before removeDatabase, which Qt
        // expects when it removes a connection.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QString SqliteFile::moveAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    // The target has the form path.broken-yyyyMMdd-hhmmss-zzz, in local time to the millisecond.
    const QString target =
        path + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    // If the main file cannot be renamed, nothing is moved and the caller gets an empty answer.
    if (!QFile::rename(path, target))
        return {};
    // The log and shared-memory files go with the main file, so a later open of path does not find
    // the broken store's log next to it.
    for (const char *suffix : {"-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
    }
    return target;
}

namespace {
// Each store is spoken of on screen once a run, however often it is opened.
void sayOnce(const QString &path, const QString &message)
{
    // A function-local static, so the set of paths already spoken of lasts for the whole process.
    static QSet<QString> said;
    if (said.contains(path))
        return;
    said.insert(path);
    showNotice(message);
}

QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// A file or folder the user cannot write is no broken store: it is left as it is.
bool isReadOnly(const QString &path)
{
    const QFileInfo file(path);
    // For a file that does not exist yet, the folder decides, since SQLite must create the file
    // there.
    return file.exists() ? !file.isWritable() : !QFileInfo(file.absolutePath()).isWritable();
}

QString inMemory(const QString &connection, const SqliteLayout &layout, const QLoggingCategory &category,
                 const QString &what)
{
    SqliteFile::close(connection);
    // Opening ":memory:" under the same connection name gives an empty database that callers still
    // reach by that name; the empty answer means the store is not on disk.
    if (const auto memory = SqliteFile::open(connection, QStringLiteral(":memory:"), layout))
        qCWarning(category).noquote() << what << "cannot be made even in memory:" << *memory;
    return {};
}
}

QString SqliteFile::openOrReplace(const QString &connection, const QString &path, const SqliteLayout &layout,
                                  const QLoggingCategory &category, const QString &what, const QString &said,
                                  const CarryOver &carryOver)
{
    // Only the first character is raised, so "library" becomes "Library" on screen; the log line
    // keeps what as it was given.
    const QString name = capitalized(said.isEmpty() ? what : said);
    // The parent folder is made first so that a first-run open can create the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto fault = open(connection, path, layout);
    if (!fault)
        return path;
    // The failed connection is closed before anything is renamed, so the file is not held open
    // while it moves.
    close(connection);
    // A store the user cannot write is kept as it is rather than moved, because the cause is
    // permission and not damage.
    if (isReadOnly(path)) {
        qCWarning(category).noquote() << QStringLiteral("%1 %2 cannot be written (%3); the store lives in memory for this run")
                                             .arg(what, path, *fault);
        sayOnce(path, QStringLiteral("%1 cannot be saved: what changes now is lost when ketra closes").arg(name));
        return inMemory(connection, layout, category, what);
    }
    const QString aside = moveAside(path);
    const auto again = open(connection, path, layout);
    if (again)
        inMemory(connection, layout, category, what);
    // carryOver runs only when the new store opened, a file was moved aside and a function was
    // given; otherwise 0 rows count as carried.
    const int carried = !again && !aside.isEmpty() && carryOver ? carryOver(aside) : 0;
    qCWarning(category).noquote()
        << QStringLiteral("%1 %2 could not be opened (%3); %4, %5%6")
               .arg(what, path, *fault, aside.isEmpty() ? QStringLiteral("nothing moved") : QStringLiteral("moved to ") + aside,
                    again ? QStringLiteral("the store lives in memory for this run (") + *again + u')'
                          : QStringLiteral("began an empty store"),
                    carried > 0 ? QStringLiteral("; %1 rows were carried over").arg(carried) : QString());
    // The notice names the kept file when one was moved. When nothing moved and the store is in
    // memory, it says changes will be lost; when nothing moved and the fresh open worked, nothing
    // is shown.
    if (!aside.isEmpty())
        sayOnce(path, QStringLiteral("%1 could not be read; the file was kept as %2").arg(name, aside));
    else if (again)
        sayOnce(path, QStringLiteral("%1 cannot be saved: what changes now is lost when ketra closes").arg(name));
    // An empty answer means in memory, the same as in the read-only branch.
    return again ? QString() : path;
}
