#pragma once
#include "demo_words.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

/// An external link of a title; its address is the host's base address followed by `path`.
struct DemoLink {
    int id = 0;
    QString site;
    QString path;
};

/// One voice of a character.
struct DemoVoice {
    int staffId = 0;
    QString roleNotes;  // empty: null
};

/// A character of one title.
struct DemoCharacter {
    int id = 0;
    int edgeId = 0;
    DemoWord family;
    DemoWord given;
    QString role;  // MAIN, SUPPORTING or BACKGROUND
    int favourites = 0;
    QList<DemoVoice> voices;
};

/// A voice actor.
struct DemoStaff {
    int id = 0;
    DemoWord family;
    DemoWord given;
    QString language;  // "Japanese" or "English"
};

/// One invented anime with everything every service tells about it.
struct DemoTitle {
    int id = 0;
    std::optional<int> idMal;
    QString romaji;
    QString english;  // empty: null
    QString native;
    QString slug;
    QString format;
    QString status;
    QString season;
    int seasonYear = 0;
    QString country;
    QString source;
    std::optional<int> episodes;  // the planned count; none while unknown
    int duration = 24;
    std::optional<int> averageScore;
    int popularity = 0;
    int trending = 0;
    int favourites = 0;
    qint64 updatedAt = 0;
    bool isAdult = false;
    QStringList genres;
    QString description;  // empty: null
    bool hasBanner = false;
    QColor paint;         // the colour of its pictures
    bool hasColor = true; // whether coverImage.color is given
    int shape = 0;        // which figure its pictures draw
    QList<DemoLink> links;
    QList<DemoCharacter> characters;
    /// AniList's relations of this title: the relation type ("SEQUEL", "PREQUEL", ...) and the other title's id.
    QList<std::pair<QString, int>> relations;

    // Broadcast: episode n airs on firstAiring + (n - 1) * stepDays at airTime, local time.
    QDate firstAiring;
    QTime airTime;
    int stepDays = 7;
    std::optional<int> lastEpisode;  // none: it goes on airing

    /// The instant episode `n` airs, in Unix seconds.
    [[nodiscard]] qint64 airingAt(int n) const;
    /// How many episodes have aired by `now` (Unix seconds).
    [[nodiscard]] int airedCount(qint64 now) const;
    /// The start date as AniList's fuzzy date integer (yyyymmdd).
    [[nodiscard]] int startDateInt() const;
    /// The date the last planned episode airs, when known and reached.
    [[nodiscard]] std::optional<QDate> endDate() const;
};

/// The demo catalogue: deterministic for a given day, invented from word tables.
class DemoCatalogue
{
public:
    /// Builds the catalogue as it stands on `today` (local date).
    explicit DemoCatalogue(QDate today);

    [[nodiscard]] const QList<DemoTitle> &titles() const { return m_titles; }
    [[nodiscard]] const DemoTitle *title(int id) const;
    [[nodiscard]] const DemoTitle *titleBySlug(const QString &slug) const;
    [[nodiscard]] const QList<DemoStaff> &staff() const { return m_staff; }
    [[nodiscard]] const DemoStaff *staffMember(int id) const;
    [[nodiscard]] QDate today() const { return m_today; }

private:
    void index();

    QDate m_today;
    QList<DemoTitle> m_titles;
    QList<DemoStaff> m_staff;
    QHash<int, qsizetype> m_byId;
    QHash<QString, qsizetype> m_bySlug;
    QHash<int, qsizetype> m_staffById;
};

/// The AniList season of a date.
[[nodiscard]] QString seasonOf(QDate date);
