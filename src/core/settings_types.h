#pragma once
#include <QJsonObject>
#include <QStringList>

/// The type each known deployment setting must have. A setting of another type would be read
/// as a default the user never chose (a port of 0 binds a random one), so it is taken out.
namespace SettingsTypes {
/// Removes from `settings` every known setting whose value has the wrong type (or, for a port,
/// lies outside 1–65535) and answers their names. Unknown keys are left alone.
QStringList dropWrongTypes(QJsonObject &settings);
}
