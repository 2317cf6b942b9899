#pragma once
#include "service_host.h"

/// Registers every demo service on a listening host (answers are built from its base address):
/// the catalogue's GraphQL endpoint, Enime, the stream-link service, Kaguya, pictures and pages.
/// The demo catalogue is made for today's local date.
void registerDemoServices(ServiceHost &host);
