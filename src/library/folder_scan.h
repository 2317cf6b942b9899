#pragma once
#include "library/release_name.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

/// What tells a file unchanged between scans.
struct FileStamp {
    qint64 size = 0;
    qint64 mtimeMs = 0;
    bool operator==(const FileStamp &) const = default;
};

/// One video file of a library folder.
struct LibraryFile {
    QString path;  // absolute
    QString root;  // the library folder it was found under
    FileStamp stamp;
    ReleaseName name;
    bool offline = false;
};

/// What one walk of the library folders found.
struct FolderScan {
    QList<LibraryFile> files;  // every file found; `name` is parsed only for new or changed ones
    QStringList changed;       // paths whose stamp is new or differs from the known one
    QStringList offlineRoots;  // library folders that are not there (an unplugged drive)
    QStringList folders;       // every folder walked, for the watcher
    bool cancelled = false;
};

/// Whether a file name has one of the video extensions a library holds.
[[nodiscard]] bool isVideoFileName(QStringView fileName);

/// Walks `roots` recursively: skips hidden folders, follows each real folder once (symlink loops
/// end), passes over folders it cannot read. Parses the names of files whose stamp differs from
/// `known`. Counts the files seen in `progress`; stops early when `cancel` is set. Safe to run
/// off the GUI thread.
[[nodiscard]] FolderScan scanFolders(const QStringList &roots, const QHash<QString, FileStamp> &known,
                                     const std::atomic_bool &cancel, std::atomic_int &progress);
