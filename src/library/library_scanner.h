#pragma once
#include "library/folder_scan.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>

/// Runs folder scans off the GUI thread, one at a time, with a file count and cancel.
class LibraryScanner : public QObject
{
    Q_OBJECT

public:
    explicit LibraryScanner(QObject *parent = nullptr);
    ~LibraryScanner() override;

    /// Starts a scan unless one runs; answers whether it started.
    bool start(const QStringList &roots, QHash<QString, FileStamp> known);
    void cancel();
    [[nodiscard]] bool isRunning() const { return m_watcher.isRunning(); }
    [[nodiscard]] int filesSeen() const { return m_progress->load(); }

signals:
    void progress(int filesSeen);
    void finished(const FolderScan &scan);

private:
    struct Flags {
        std::atomic_bool cancel{false};
        std::atomic_int progress{0};
    };

    std::shared_ptr<Flags> m_flags = std::make_shared<Flags>();
    std::atomic_int *m_progress = &m_flags->progress;
    QFutureWatcher<FolderScan> m_watcher;
    QTimer m_tick;
};
