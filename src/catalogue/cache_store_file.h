#pragma once
#include "core/sqlite_file.h"

/// The catalogue store's tables.
namespace CacheStoreFile {
[[nodiscard]] const SqliteLayout &layout();
}
