#pragma once
#include "airing_schedule.h"
#include "demo_catalogue.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

/// The demo catalogue as AniList objects, each carrying its "__typename"; fields that take
/// arguments or depend on the clock are left to the resolvers.
class CatalogueObjects
{
public:
    CatalogueObjects(const DemoCatalogue &catalogue, QString baseUrl);

    [[nodiscard]] const DemoCatalogue &catalogue() const { return m_catalogue; }
    [[nodiscard]] const QString &baseUrl() const { return m_baseUrl; }
    /// The Media object of a title; an empty object for an unknown id.
    [[nodiscard]] QJsonObject media(int id) const { return m_media.value(id); }
    /// A CharacterEdge with its node and every voice actor role (Japanese first).
    [[nodiscard]] QJsonObject characterEdge(const DemoCharacter &character) const;
    /// An AiringSchedule with its media.
    [[nodiscard]] QJsonObject airing(const AiringEntry &entry, qint64 now) const;

private:
    [[nodiscard]] QJsonObject makeMedia(const DemoTitle &title) const;
    [[nodiscard]] QJsonObject makeStaff(const DemoStaff &staff) const;

    const DemoCatalogue &m_catalogue;
    QString m_baseUrl;
    QHash<int, QJsonObject> m_media;
    QHash<int, QJsonObject> m_staff;
};
