/*
 * Turns folder change notifications into one changed signal per burst, and rescans periodically
 * where the system will not watch every folder. Each directoryChanged restarts the single-shot
 * settle timer, so changed fires once kSettleMs after the last notification. The repeating
 * fallback timer emits changed too. watch reconciles the watched set with the wanted list and
 * starts or stops the fallback.
 */
#include "library/folder_watch.h"
#include "core/log.h"

#include <QSet>

FolderWatch::FolderWatch(QObject *parent, int fallbackMs)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    m_fallback.setInterval(fallbackMs);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, &FolderWatch::changed);
    connect(&m_fallback, &QTimer::timeout, this, &FolderWatch::changed);
}

void FolderWatch::watch(const QStringList &folders)
{
    const QStringList watched = m_watcher.directories();
    const QSet<QString> wanted(folders.begin(), folders.end());
    QStringList gone;
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            gone.append(folder);
    }
    // Folders no longer wanted are removed first, then only those not already watched are added.
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    const QSet<QString> have(watched.begin(), watched.end());
    QStringList added;
    for (const QString &folder : folders) {
        if (!have.contains(folder))
            added.append(folder);
    }
    const QStringList failed = added.isEmpty() ? QStringList() : m_watcher.addPaths(added);
    // The fallback stops only when the watcher holds as many folders as are wanted, so any add the
    // system refused keeps it running.
    if (m_watcher.directories().size() >= wanted.size()) {
        m_fallback.stop();
        return;
    }
    // The warning is logged once for the object's lifetime, however often the limit is hit.
    if (!m_reported) {
        qCWarning(lcLibrary).noquote() << QStringLiteral("the system's folder watch limit is reached (%1 folders not watched); "
                                                         "rescanning the library every %2 minutes")
                                              .arg(wanted.size() - m_watcher.directories().size())
                                              .arg(m_fallback.interval() / 60000.0);
        m_reported = true;
    }
    m_fallback.start();
}
