#pragma once
#include <QString>
#include <QStringList>

/// The library folders: those of the settings file and those the user added, kept as the
/// preference "libraryFolders". Paths are absolute and clean; each folder is listed once.
namespace LibraryFolders {
/// The settings' folders, then the user's.
[[nodiscard]] QStringList all();
/// The folders the user added (and may remove).
[[nodiscard]] QStringList user();
/// Adds a folder to the user's list; answers whether it was new.
bool add(const QString &folder);
/// Removes a folder from the user's list; answers whether it was there.
bool remove(const QString &folder);
/// A path as the library keeps it: absolute and clean.
[[nodiscard]] QString clean(const QString &folder);
}
