#pragma once
#include "demo_catalogue.h"
#include "service_host.h"

#include <functional>

/// The Enime stand-in under "/enime": "/recent" (70 releases, 20 a page), "/view/{slug}/{n}"
/// and "/source/{id}"; and the stream-link service under "/streamlink": "/generate?url=",
/// which knows only the addresses that "/source/{id}" hands out. Enime carries the titles
/// with twelve or more episodes out. `now` answers the current Unix time.
void registerEnimeEndpoints(ServiceHost &host, const DemoCatalogue &catalogue, std::function<qint64()> now);
