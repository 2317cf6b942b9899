#include "demo_services.h"
#include "catalogue_endpoint.h"
#include "account_pages.h"
#include "catalogue_objects.h"
#include "enime_endpoint.h"
#include "kaguya_endpoint.h"
#include "mal_endpoints.h"
#include "pictures.h"
#include "site_pages.h"
#include "skip_times_endpoint.h"

#include <QDateTime>

void registerDemoServices(ServiceHost &host)
{
    // Made once and kept for the process: the handlers refer to them.
    static const DemoCatalogue catalogue(QDate::currentDate());
    static const CatalogueObjects objects(catalogue, host.baseUrl());
    // Tests may make the clock move at every reading ("/test/clock?tick=N"): an answer must then
    // still be of one instant.
    static qint64 tick = 0;
    static qint64 ahead = 0;
    host.setClock([] {
        ahead += tick;
        return QDateTime::currentSecsSinceEpoch() + ahead;
    });
    host.handle(QStringLiteral("/test/clock"), [](const ServiceRequest &request) {
        tick = request.queryValue(QStringLiteral("tick")).toLongLong();
        return ServiceResponse::json("{}");
    });
    const auto now = [&host] { return host.now(); };
    static DemoAccounts accounts(objects, now);
    registerCatalogueEndpoint(host, objects, accounts);
    registerAccountPages(host, accounts);
    static MalState mal(now);
    registerMalEndpoints(host, catalogue, mal);
    registerEnimeEndpoints(host, catalogue, now);
    registerKaguyaEndpoints(host, catalogue, now);
    registerPictures(host, catalogue);
    registerSitePages(host, catalogue);
    registerSkipTimesEndpoint(host, catalogue);
}
