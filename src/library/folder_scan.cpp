/*
 * Walks the library folders to list video files and to tell which of them are new or changed.
 * scanFolders builds one Walk for all roots and hands it each root as a cleaned absolute path.
 * Walk::root pops folders from a stack and visits each canonical folder only once across all
 * roots, entries stats every entry and pushes subfolders, and file records the video files. The
 * known stamps decide whether a file's release name is parsed. The cancel flag is checked before
 * each folder and each root, and progress counts video files as they are recorded.
 */
#include "library/folder_scan.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QSet>
#include <sys/stat.h>

namespace {
// Matched by isVideoFileName without regard to case, so "MKV" counts.
constexpr QStringView kVideoExtensions[] = {u"mkv", u"mp4", u"m4v", u"webm", u"avi", u"mov",
                                            u"ts",  u"wmv", u"flv", u"rmvb", u"ogm"};

class Walk
{
public:
    Walk(const QHash<QString, FileStamp> &known, const std::atomic_bool &cancel, std::atomic_int &progress, FolderScan &out)
        : m_known(known)
        , m_cancel(cancel)
        , m_progress(progress)
        , m_out(out)
    {
    }

    void root(const QString &root)
    {
        const QFileInfo info(root);
        if (!info.isDir()) {
            m_out.offlineRoots.append(root);
            return;
        }
        // The stack makes the walk depth-first: takeLast visits the most recently found subfolder
        // first.
        QStringList pending{info.absoluteFilePath()};
        while (!pending.isEmpty() && !m_cancel.load(std::memory_order_relaxed)) {
            const QString folder = pending.takeLast();
            // A folder reached again through a link is walked once.
            const QString real = QFileInfo(folder).canonicalFilePath();
            // A folder that vanished after it was listed has an empty canonical path and is
            // skipped; m_seen outlives each root, so a folder reachable from two roots is walked
            // under the first one only.
            if (real.isEmpty() || m_seen.contains(real))
                continue;
            m_seen.insert(real);
            m_out.folders.append(folder);
            entries(folder, root, pending);
        }
        // Set after each root; scanFolders sets it again after the last root.
        m_out.cancelled = m_cancel.load();
    }

private:
    void entries(const QString &folder, const QString &root, QStringList &pending)
    {
        // Hidden entries are left out because QDir::Hidden is not asked for.
        QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable);
        while (it.hasNext()) {
            const QString path = it.next();
            // One stat a file: QFileInfo's local-time stamps cost more than the walk itself.
            struct stat status {};
            // stat follows links, so a link to a folder is pushed like a folder and deduplicated
            // by its canonical path, and a link to a video counts as a file; entries that cannot
            // be stat-ed are skipped.
            if (::stat(QFile::encodeName(path).constData(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode)) {
                pending.append(path);
            } else if (S_ISREG(status.st_mode) && isVideoFileName(it.fileName())) {
                // Milliseconds from seconds plus nanoseconds: 12 s and 345678901 ns give 12345.
                const qint64 mtimeMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
                file(path, {qint64(status.st_size), mtimeMs}, root);
            }
        }
    }

    void file(const QString &path, FileStamp stamp, const QString &root)
    {
        LibraryFile found{path, root, stamp, {}, false};
        const auto known = m_known.constFind(found.path);
        // A path absent from known, or with a different size or time, is new or changed.
        if (known == m_known.constEnd() || !(*known == found.stamp)) {
            // The name is parsed from the path below the root: root /media/a and path
            // /media/a/Show/01.mkv give "/Show/01.mkv"; unchanged files keep a default name.
            found.name = parseReleasePath(QStringView(found.path).mid(root.size()));
            m_out.changed.append(found.path);
        }
        m_out.files.append(std::move(found));
        m_progress.fetch_add(1, std::memory_order_relaxed);
    }

    const QHash<QString, FileStamp> &m_known;
    const std::atomic_bool &m_cancel;
    std::atomic_int &m_progress;
    FolderScan &m_out;
    QSet<QString> m_seen;
};
}

bool isVideoFileName(QStringView fileName)
{
    // Only the text after the last dot counts: "a.tar.mkv" gives "mkv", while "movie." gives an
    // empty extension and no match.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = fileName.mid(dot + 1);
    for (QStringView known : kVideoExtensions) {
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FolderScan scanFolders(const QStringList &roots, const QHash<QString, FileStamp> &known, const std::atomic_bool &cancel,
                       std::atomic_int &progress)
{
    FolderScan out;
    Walk walk(known, cancel, progress, out);
    for (const QString &root : roots) {
        if (cancel.load())
            break;
        // Library::openablePath cleans configured folders the same way, so it can compare them
        // with a file's stored root.
        walk.root(QDir::cleanPath(QFileInfo(root).absoluteFilePath()));
    }
    out.cancelled = cancel.load();
    return out;
}
