#pragma once
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

/// Tells when files may have been added to or removed from the library folders. Where the
/// system's watch limit is reached, a rescan every few minutes stands in for the watch.
class FolderWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kFallbackMs = 5 * 60 * 1000;
    /// How long a burst of changes is gathered into one.
    static constexpr int kSettleMs = 500;

    explicit FolderWatch(QObject *parent = nullptr, int fallbackMs = kFallbackMs);
    /// Watches exactly `folders` from now on.
    void watch(const QStringList &folders);
    /// Whether the periodic rescan stands in for (part of) the watch.
    [[nodiscard]] bool isFallingBack() const { return m_fallback.isActive(); }

signals:
    void changed();

private:
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_fallback;
    bool m_reported = false;
};
