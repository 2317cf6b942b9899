/*
 * Keeps at most one prepared core in a Reserve object owned by the application. fill starts
 * makeCore on a worker thread with the stored levels; take hands the core over only once it is
 * finished, and then empties the reserve whether or not the levels match.
 */
#include "playback/core_reserve.h"
#include "playback/stream_slot.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Lives with the application, so that a core still held ends before the application does.
class Reserve : public QObject
{
public:
    using QObject::QObject;
    QFuture<MpvHandlePtr> making;
    bool held = false;
    bool closing = false;
    PlaybackLevels levels;
};

Reserve *reserve()
{
    // Turns null once the application deletes its child, and then reserve returns null while no
    // application exists.
    static QPointer<Reserve> held;
    if (!held && QCoreApplication::instance()) {
        held = new Reserve(QCoreApplication::instance());
        // After aboutToQuit, fill starts no new core, so none is made while the application ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, held, [r = held.data()] { r->closing = true; });
    }
    return held;
}
}

void CoreReserve::fill()
{
    Reserve *r = reserve();
    if (!r || r->held || r->closing)
        return;
    r->held = true;
    r->levels = StreamSlot::storedLevels();
    r->making = QtConcurrent::run(&MpvPlayer::makeCore, MpvPlayer::Output::RenderItem, r->levels, MpvPlayer::hardwareDecoding());
}

MpvHandlePtr CoreReserve::take(const PlaybackLevels &levels)
{
    Reserve *r = reserve();
    // An unfinished core stays reserved; the caller makes its own rather than waiting.
    if (!r || !r->held || !r->making.isFinished())
        return nullptr;
    MpvHandlePtr core = r->making.result();
    r->making = {};
    r->held = false;
    // Levels changed since it was made: the caller makes its own.
    return r->levels == levels ? core : nullptr;
}

bool CoreReserve::ready()
{
    Reserve *r = reserve();
    return r && r->held && r->making.isFinished();
}
