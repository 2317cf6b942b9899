#pragma once
#include "service_host.h"

/// "/apk/v4/output-metadata.json": the file of the data directory when there is one, else a
/// release with the given version and build number.
void registerUpdateMetadata(ServiceHost &host, const QString &version = QStringLiteral("0.1.0"), int build = 1);
