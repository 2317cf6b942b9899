/*
 * Describes the catalogue store's two tables: the statements that create them, the statements that
 * drop them, and one query per table naming every column.
 */
#include "catalogue/cache_store_file.h"

// The layout is built once, on the first call, and shared by every store.
const SqliteLayout &CacheStoreFile::layout()
{
    // An older layout of a cache is dropped, not converted.
    static const SqliteLayout layout{
        2,
        {"CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, data BLOB NOT NULL, "
         "written_at INTEGER NOT NULL, root INTEGER NOT NULL) WITHOUT ROWID",
         "CREATE TABLE IF NOT EXISTS refs (from_key TEXT NOT NULL, to_key TEXT NOT NULL, "
         "PRIMARY KEY (from_key, to_key)) WITHOUT ROWID"},
        {"DROP TABLE IF EXISTS records", "DROP TABLE IF EXISTS refs"},
        {"SELECT key, data, written_at, root FROM records LIMIT 1", "SELECT from_key, to_key FROM refs LIMIT 1"},
    };
    return layout;
}
