/*
 * Hands the key straight to AppConfig::text for views, under the singleton name Settings.
 */
#include "core/settings_view.h"
#include "core/app_config.h"

QString SettingsView::text(const QString &key) const
{
    return AppConfig::text(key);
}
