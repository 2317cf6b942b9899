#include "playback/mpv_handle.h"

#include <clocale>
#include <cstring>
#include <mpv/client.h>

std::shared_ptr<MpvHandle> MpvHandle::create()
{
    // libmpv parses numbers with the C library and refuses any other numeric locale. Set only
    // where it is not "C" already (the application sets it at start): cores are also made on
    // other threads, and changing the locale while another thread reads it is a race.
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (!numeric || std::strcmp(numeric, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
    mpv_handle *handle = mpv_create();
    if (!handle)
        return nullptr;
    return std::shared_ptr<MpvHandle>(new MpvHandle(handle));
}

MpvHandle::~MpvHandle()
{
    mpv_terminate_destroy(m_handle);
}

bool MpvHandle::claimRender(const void *owner)
{
    const void *free = nullptr;
    return m_renderOwner.compare_exchange_strong(free, owner) || free == owner;
}

void MpvHandle::releaseRender(const void *owner)
{
    const void *held = owner;
    m_renderOwner.compare_exchange_strong(held, nullptr);
}
