#include "cast/cast_sender.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

namespace {
// Play's answer is not looked at; a failure is only logged.
QCoro::Task<> playIgnoringAnswer(DlnaDevicePtr device)
{
    try {
        co_await device->play();
    } catch (const std::exception &e) {
        qCInfo(lcCast).noquote() << "dlna Play failed:" << e.what();
    }
}
}

QCoro::Task<CastResult> castStream(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title)
{
    const std::optional<QStringList> sink = co_await device->sinkProtocols();
    const std::optional<StreamChoice> choice = chooseStream(candidates, sink);
    if (!choice)
        throw KetraError(QStringLiteral("Only http and https streams can be cast"));
    if (!choice->fits)
        showPrimaryToast(QStringLiteral("This device may not play this video"));
    qCInfo(lcCast).noquote() << "dlna sends" << choice->mime << choice->stream.url;
    // A renderer still busy with an earlier stream (one it could not play, say) takes the new
    // address but does not start it; a Stop first frees it. Its refusal, when idle, is no matter.
    try {
        co_await device->stop();
    } catch (const DeviceFault &e) {
        qCInfo(lcCast).noquote() << "dlna Stop refused:" << e.what();
    }
    QString answer = co_await device->setTransportUri(choice->stream.url, title, choice->mime);
    spawn(playIgnoringAnswer(device));
    co_return CastResult{*choice, answer};
}
