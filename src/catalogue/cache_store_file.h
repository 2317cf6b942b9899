#pragma once
#include <QString>
#include <optional>

/// The catalogue store's SQLite file: its layout, the check that a file is a sound store of
/// that layout, and moving a broken file aside.
namespace CacheStoreFile {
/// Opens `path` under the connection name `connection` and makes it a store of the current
/// layout when it is empty or of an older one; answers the fault when it is broken or foreign.
[[nodiscard]] std::optional<QString> open(const QString &connection, const QString &path);
/// Closes and forgets the connection.
void close(const QString &connection);
/// Moves the file and its write-ahead log aside; answers where it went, or an empty text.
QString moveAside(const QString &path);
}
