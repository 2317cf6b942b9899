#pragma once
#include "core/preferences.h"
#include "support/local_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <memory>

/// ketra-services started for a player test, the settings and the preferences pointed at it, and
/// the demo's latest releases.
struct PlayerServices {
    std::unique_ptr<ServicesProcess> services;
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    QJsonArray recent;

    /// False when the services did not start.
    [[nodiscard]] bool start();
};
