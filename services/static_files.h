#pragma once
#include "service_types.h"

/// A file of the data directory, with single byte ranges answered as 206; nothing outside it.
ServiceResponse serveStaticFile(const QString &dataDir, const ServiceRequest &request);
/// The content type for a file name.
QByteArray contentTypeFor(const QString &fileName);
