#pragma once
#include "demo_catalogue.h"
#include "service_host.h"

/// Generated PNG pictures under "/images": covers ("/cover/<id>-xl|l|m.png"), banners
/// ("/banner/<id>.png", only for titles that have one), episode stills
/// ("/episode/<slug>-<n>.png"), characters and voice actors ("/character/<id>.png",
/// "/staff/<id>.png"). Each title has its own colour and figure and carries its name.
void registerPictures(ServiceHost &host, const DemoCatalogue &catalogue);
