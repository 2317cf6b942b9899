#pragma once
#include "demo_catalogue.h"
#include "service_host.h"

/// Small web pages for the links the client opens: the catalogue site's title, character and
/// voice-actor pages ("/anilist/anime/<id>", ...), the titles' external links ("/links/..."),
/// and the community and release pages that the demo settings point at.
void registerSitePages(ServiceHost &host, const DemoCatalogue &catalogue);
