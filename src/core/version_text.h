#pragma once
#include <QString>

/// The version as shown to the user: "1.4.2" and build "37" give "1.4.2.37".
[[nodiscard]] inline QString buildVersionText(const QString &version, const QString &buildNumber)
{
    return version + QLatin1Char('.') + buildNumber;
}
