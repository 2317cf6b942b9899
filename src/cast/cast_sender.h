#pragma once
#include "cast/dlna_device.h"
#include "cast/stream_choice.h"

#include <QCoro/QCoroTask>

/// What a cast sent and what the device answered to it.
struct CastResult {
    StreamChoice choice;
    QString answer;
};

/// Sends the device the first of `candidates` its Sink list takes (the toast "This device may
/// not play this video" when it takes none: the first is sent then): Stop, SetAVTransportURI,
/// then Play without waiting for it. Throws as the device's actions do (a refused Stop aside),
/// or when no candidate is an http(s) address.
[[nodiscard]] QCoro::Task<CastResult> castStream(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title);
