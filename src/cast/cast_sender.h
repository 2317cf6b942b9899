#pragma once
#include "cast/cast_plan.h"
#include "cast/dlna_device.h"
#include "cast/stream_choice.h"

#include <QCoro/QCoroTask>

class CastRelay;

/// What a cast sent and what the device answered to it.
struct CastResult {
    /// The episode's stream and the MIME type the metadata named.
    StreamChoice choice;
    /// How it went: as it is, or through the relay.
    CastSending sending;
    /// The address the device was given (the relay's for a local file or a remux).
    QString sentUrl;
    QString answer;
    /// The whole plan the sending came first in (castStream); what "Cast another stream" walks.
    QList<CastSending> plan;
};

/// Where a sending starts and what goes with it.
struct CastStart {
    /// The position to start at, in milliseconds (a remux starts there; the others seek).
    qint64 positionMs = 0;
    /// The subtitle to offer as a side-car, in SRT; none when empty.
    QByteArray subtitleSrt;
};

/// Sends the device `sending`: through `relay` when it needs the relay (a new offer, whose
/// address and side-car the metadata names), Stop, SetAVTransportURI, then Play without
/// waiting for it. Throws as the device's actions do (a refused Stop aside), or when the
/// sending needs a relay and there is none.
[[nodiscard]] QCoro::Task<CastResult> sendCast(DlnaDevicePtr device, CastSending sending, QString title,
                                               CastRelay *relay, CastStart start);

/// Sends the device the first sending of the plan its Sink list gives for `candidates` (the
/// toast "This device may not play this video" when it takes none: the first is sent then).
/// Without a relay only addresses sent as they are count. Throws as `sendCast` does, or when no
/// candidate can be sent.
[[nodiscard]] QCoro::Task<CastResult> castStream(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title,
                                                 CastRelay *relay = nullptr);
