#pragma once
#include "airing_schedule.h"
#include "demo_catalogue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

/// The titles that `Page.media(...)` selects, filtered and in the asked order (then by id);
/// false with a GraphQL error message for arguments AniList would refuse.
[[nodiscard]] bool selectMedia(const DemoCatalogue &catalogue, const QJsonObject &arguments,
                               QList<const DemoTitle *> &out, QString *error);

/// The broadcasts that `Page.airingSchedules(...)` selects, in time order unless sorted.
[[nodiscard]] bool selectAirings(const DemoCatalogue &catalogue, const QJsonObject &arguments, qint64 now,
                                 QList<AiringEntry> &out, QString *error);

/// The characters that `Media.characters(...)` selects (page arguments are left to the caller).
[[nodiscard]] bool selectCharacters(const DemoTitle &title, const QJsonObject &arguments,
                                    QList<const DemoCharacter *> &out, QString *error);
