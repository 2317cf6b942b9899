/*
 * Reads the setting as text and, when it is blank after trimming, shows a toast that names it, so
 * a value of only whitespace counts as unset.
 */
#include "core/setting_check.h"
#include "core/app_config.h"
#include "core/toast.h"

bool requireSetting(const QString &key, const QString &what)
{
    if (!AppConfig::text(key).trimmed().isEmpty())
        return true;
    showPrimaryToast(QStringLiteral("%1 is not set up: fill the setting \"%2\"").arg(what, key));
    return false;
}
