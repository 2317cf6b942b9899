#include "cast/cast_sender.h"
#include "cast/cast_relay.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

#include <QFileInfo>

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

// The relay's offer for `sending`; answers its address.
QUrl offerThrough(CastRelay &relay, const CastSending &sending, const CastStart &start)
{
    RelayOffer offer;
    offer.mime = sending.mime.toUtf8();
    offer.subtitleSrt = start.subtitleSrt;
    if (sending.via == CastSending::Via::RelayFile) {
        offer.filePath = localPath(sending.source);
        return relay.offer(std::move(offer), QFileInfo(offer.filePath).suffix().toLower());
    }
    // "file:" keeps a name with a colon ("Re:Zero") from reading as a protocol.
    const QString input = isLocalFile(sending.source) ? QStringLiteral("file:") + localPath(sending.source)
                                                      : sending.source.url;
    const RemuxRequest request{input, sending.format, start.positionMs};
    offer.startStream = [request] {
        auto job = std::make_shared<RemuxJob>(request);
        return RelayStream{job->pipe(), job};
    };
    return relay.offer(std::move(offer), remuxExtension(sending.format));
}
}

QCoro::Task<CastResult> sendCast(DlnaDevicePtr device, CastSending sending, QString title, CastRelay *relay,
                                 CastStart start)
{
    QString url = sending.source.url;
    QString subtitle;
    if (sending.via != CastSending::Via::Direct) {
        if (!relay)
            throw KetraError(QStringLiteral("Only http and https streams can be cast"));
        url = offerThrough(*relay, sending, start).toString();
        subtitle = relay->subtitleUrl().toString();
    }
    qCInfo(lcCast).noquote() << "dlna sends" << sending.mime << url;
    // A renderer still busy with an earlier stream (one it could not play, say) takes the new
    // address but does not start it; a Stop first frees it. Its refusal, when idle, is no matter.
    try {
        co_await device->stop();
    } catch (const DeviceFault &e) {
        qCInfo(lcCast).noquote() << "dlna Stop refused:" << e.what();
    }
    QString answer = co_await device->setTransportUri(url, title, sending.mime, subtitle);
    spawn(playIgnoringAnswer(device));
    co_return CastResult{StreamChoice{sending.source, sending.mime, sending.fits}, sending, url, answer, {}};
}

QCoro::Task<CastResult> castStream(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title,
                                   CastRelay *relay)
{
    const std::optional<QStringList> sink = co_await device->sinkProtocols();
    const QList<CastSending> plan = planCast(candidates, sink, relay != nullptr);
    if (plan.isEmpty())
        throw KetraError(QStringLiteral("Only http and https streams can be cast"));
    if (!plan.first().fits)
        showPrimaryToast(QStringLiteral("This device may not play this video"));
    const CastStart fromTheStart;
    CastResult result = co_await sendCast(device, plan.first(), title, relay, fromTheStart);
    result.plan = plan;
    co_return result;
}
