#include "playback/frame_relay.h"

void FrameRelay::detach()
{
    const std::lock_guard lock(m_mutex);
    m_target = nullptr;
}

void FrameRelay::post(const char *method)
{
    // Posted calls of a destroyed object are discarded with it, so holding the lock while
    // posting is enough to never reach a deleted item.
    const std::lock_guard lock(m_mutex);
    if (m_target)
        QMetaObject::invokeMethod(m_target, method, Qt::QueuedConnection);
}

void FrameRelay::onMpvUpdate(void *relay)
{
    static_cast<FrameRelay *>(relay)->post("onMpvUpdate");
}
