#pragma once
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

private:
    explicit MpvHandle(mpv_handle *handle)
        : m_handle(handle)
    {
    }
    mpv_handle *m_handle;
};

using MpvHandlePtr = std::shared_ptr<MpvHandle>;
