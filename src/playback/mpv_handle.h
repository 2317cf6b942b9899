#pragma once
#include <atomic>
#include <memory>

struct mpv_handle;

/// Owns one mpv core. Shared by the player and the render item, so that the core outlives any
/// render context made on it (the render context must be freed first).
class MpvHandle
{
public:
    /// A new, not yet initialised core; null when libmpv refuses (for example a non-C numeric locale).
    static std::shared_ptr<MpvHandle> create();
    ~MpvHandle();
    MpvHandle(const MpvHandle &) = delete;
    MpvHandle &operator=(const MpvHandle &) = delete;

    [[nodiscard]] mpv_handle *get() const { return m_handle; }
    /// Takes the core's one render context for `owner` (a render item's renderer); false while
    /// another holds it, so that no second render context is asked of libmpv. Any thread.
    [[nodiscard]] bool claimRender(const void *owner);
    /// Gives the render context back; only its owner can.
    void releaseRender(const void *owner);

private:
    explicit MpvHandle(mpv_handle *handle)
        : m_handle(handle)
    {
    }
    mpv_handle *m_handle;
    std::atomic<const void *> m_renderOwner{nullptr};
};

using MpvHandlePtr = std::shared_ptr<MpvHandle>;
