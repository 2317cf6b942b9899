/*
 * Starts the services process, then points the app settings and the preferences file at it, then
 * keeps the "data" array of a recent-episodes request; false only when the process is not running.
 */
#include "support/player_services.h"
#include "api/episode_api.h"
#include "core/app_config.h"
#include "core/instances.h"
#include "support/test_env.h"

bool PlayerServices::start()
{
    services = std::make_unique<ServicesProcess>();
    if (!services->isRunning())
        return false;
    AppConfig::set(TestEnv::settingsFor(services->baseUrl()));
    prefs = std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.json")));
    Instances::setPreferences(prefs.get());
    recent = TestEnv::valueOrEmpty(EpisodeApi::getRecent(1))[u"data"].toArray();
    return true;
}
