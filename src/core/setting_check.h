#pragma once
#include <QString>

/// Whether the setting `key` holds a text; when it does not, a toast tells the user which setting
/// "what" needs ("Sign-in is not set up: fill the setting "anilistClientId"").
[[nodiscard]] bool requireSetting(const QString &key, const QString &what);
