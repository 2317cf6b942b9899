/*
 * Runs scanFolders on a thread-pool thread through QtConcurrent, reporting the file count every
 * 100 ms and once more when the walk ends. The cancel and count flags live in a shared Flags block
 * read by both threads.
 */
#include "library/library_scanner.h"

#include <QtConcurrent>

namespace {
constexpr int kProgressMs = 100;
}

LibraryScanner::LibraryScanner(QObject *parent)
    : QObject(parent)
{
    m_tick.setInterval(kProgressMs);
    connect(&m_tick, &QTimer::timeout, this, [this] { emit progress(filesSeen()); });
    connect(&m_watcher, &QFutureWatcher<FolderScan>::finished, this, [this] {
        m_tick.stop();
        emit progress(filesSeen());
        emit finished(m_watcher.result());
    });
}

LibraryScanner::~LibraryScanner()
{
    // Asks the walk to stop and blocks until it returns, so the watcher is not destroyed while its
    // future runs.
    m_flags->cancel = true;
    m_watcher.waitForFinished();
}

bool LibraryScanner::start(const QStringList &roots, QHash<QString, FileStamp> known)
{
    if (isRunning())
        return false;
    m_flags->cancel = false;
    m_flags->progress = 0;
    // The walk holds the flags by a shared handle, so they outlive a scanner deleted mid-walk.
    m_watcher.setFuture(QtConcurrent::run([flags = m_flags, roots, known = std::move(known)] {
        return scanFolders(roots, known, flags->cancel, flags->progress);
    }));
    m_tick.start();
    emit progress(0);
    return true;
}

void LibraryScanner::cancel()
{
    m_flags->cancel = true;
}
