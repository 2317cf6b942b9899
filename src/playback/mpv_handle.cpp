#include "playback/mpv_handle.h"

#include <clocale>
#include <mpv/client.h>

std::shared_ptr<MpvHandle> MpvHandle::create()
{
    // libmpv parses numbers with the C library and refuses any other numeric locale.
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
