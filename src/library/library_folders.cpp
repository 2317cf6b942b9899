/*
 * Reads and writes the user's library folders as a JSON array under the preference
 * "libraryFolders", and merges them after the library's configured folders. Every path passes
 * through clean before it is compared or stored, so one folder written two ways is kept once.
 */
#include "library/library_folders.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "library/library.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace {
const QString kKey = QStringLiteral("libraryFolders");

void store(const QStringList &folders)
{
    if (Preferences *prefs = Instances::sp())
        prefs->setValue(kKey, QJsonArray::fromStringList(folders));
}
}

QString LibraryFolders::clean(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QStringList LibraryFolders::user()
{
    QStringList out;
    if (Preferences *prefs = Instances::sp()) {
        for (const QJsonValue &folder : prefs->value(kKey).toArray()) {
            // Non-string and empty entries are dropped, and duplicates are compared after
            // cleaning, so "/a/b/../c" and "/a/c" count as one folder.
            if (folder.isString() && !folder.toString().isEmpty() && !out.contains(clean(folder.toString())))
                out.append(clean(folder.toString()));
        }
    }
    return out;
}

QStringList LibraryFolders::all()
{
    QStringList out;
    // Configured folders come first, so a user folder that repeats one of them keeps only its
    // configured place in the list.
    for (const QString &folder : Library::configuredFolders() + user()) {
        if (!folder.isEmpty() && !out.contains(clean(folder)))
            out.append(clean(folder));
    }
    return out;
}

bool LibraryFolders::add(const QString &folder)
{
    QStringList folders = user();
    if (folder.isEmpty() || folders.contains(clean(folder)))
        return false;
    folders.append(clean(folder));
    store(folders);
    return true;
}

bool LibraryFolders::remove(const QString &folder)
{
    QStringList folders = user();
    // removeOne compares the cleaned form, so a folder given relative or with ".." still removes
    // its stored entry.
    if (!folders.removeOne(clean(folder)))
        return false;
    store(folders);
    return true;
}
