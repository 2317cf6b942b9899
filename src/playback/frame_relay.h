#pragma once
#include <QObject>
#include <mutex>

/// Carries calls from mpv's threads (and the render thread) to a render item on its own thread,
/// and stops carrying them once the item is gone.
class FrameRelay
{
public:
    explicit FrameRelay(QObject *target)
        : m_target(target)
    {
    }
    /// The item is being destroyed: later calls go nowhere.
    void detach();
    /// Queues a call of the item's slot `method` (no arguments).
    void post(const char *method);
    /// mpv's update callback; its context is the relay.
    static void onMpvUpdate(void *relay);

private:
    std::mutex m_mutex;
    QObject *m_target;
};
