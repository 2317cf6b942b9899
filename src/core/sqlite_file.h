#pragma once
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <functional>
#include <optional>

/// The tables of one SQLite store and the version that names them.
struct SqliteLayout {
    int version = 1;
    /// "CREATE TABLE IF NOT EXISTS ..." statements, run at every opening.
    QList<const char *> create;
    /// Run before `create` when the file holds an older version.
    QList<const char *> upgrade;
    /// Statements that fail unless the tables have the columns this version reads.
    QList<const char *> probes;
};

/// A store's SQLite file (WAL): opening it with the check that it is a sound store of its layout,
/// and moving a broken one aside so that start-up goes on.
namespace SqliteFile {
/// Opens `path` under the connection name `connection` and makes it a store of `layout` when it
/// is empty or of an older version; answers the fault when it is broken or foreign.
[[nodiscard]] std::optional<QString> open(const QString &connection, const QString &path, const SqliteLayout &layout);
/// Closes and forgets the connection.
void close(const QString &connection);
/// Moves the file and its write-ahead log aside; answers where it went, or an empty text.
QString moveAside(const QString &path);
/// Copies what can still be read from a broken store moved aside (its path given) into the new
/// one; answers how many rows it carried over.
using CarryOver = std::function<int(const QString &asidePath)>;
/// Opens the store, or moves a broken file aside and begins an empty one, logging one line
/// under `category` that names the store as `what` and saying it once on screen, naming it as
/// `said` (else `what`). A file the user cannot write stays in place and the store lives in
/// memory, said once as well. Answers the path in use: empty when the store lives in memory.
[[nodiscard]] QString openOrReplace(const QString &connection, const QString &path, const SqliteLayout &layout,
                                    const QLoggingCategory &category, const QString &what,
                                    const QString &said = {}, const CarryOver &carryOver = {});
}
