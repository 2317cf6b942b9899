#pragma once
#include "demo_catalogue.h"
#include "service_host.h"

#include <functional>

/// The Kaguya stand-ins: the database table "/kaguya/rest/v1/kaguya_anime_source" (PostgREST
/// style: "select" with embedded episodes, "mediaId=eq.N") and the server's
/// "/kaguya-server/server/source". Both answer 401 without the "apikey" and
/// "accept-profile" headers. Titles not out yet and music clips have no rows at all.
void registerKaguyaEndpoints(ServiceHost &host, const DemoCatalogue &catalogue, std::function<qint64()> now);
