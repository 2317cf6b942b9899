#pragma once
#include "core/row_list.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

/// One "label: value" fact of the detail page.
struct DetailFact
{
    QString label;
    QString value;
    bool link = false;
    bool last = false;
    friend bool operator==(const DetailFact &, const DetailFact &) = default;
};

/// The detail page's facts: "label: value" rows; the first one, the AniList address, is a link.
class DetailFactsModel : public RowList<DetailFact>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the detail page's state")

public:
    enum Role {
        LabelRole = kFirstRole,  ///< "Anilist", "SeasonYear", ...
        ValueRole,               ///< the value as text, "null" when missing
        LinkRole,                ///< the value is an address to open
        LastRole,                ///< the last row (no gap after it)
    };
    Q_ENUM(Role)

    using RowList::RowList;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    [[nodiscard]] QVariant value(const DetailFact &row, int role) const override;
};

/// One external or streaming link of the record.
struct DetailLink
{
    QString site;
    QString url;
    bool last = false;
    friend bool operator==(const DetailLink &, const DetailLink &) = default;
};

/// The record's external and streaming links, "site: url" a row.
class DetailLinksModel : public RowList<DetailLink>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the detail page's state")

public:
    enum Role {
        SiteRole = kFirstRole,  ///< the site's name
        UrlRole,                ///< the address a tap opens
        LastRole,               ///< the last row (no gap after it)
    };
    Q_ENUM(Role)

    using RowList::RowList;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    [[nodiscard]] QVariant value(const DetailLink &row, int role) const override;
};

/// One character tile: the character and its first voice actor.
struct DetailCharacter
{
    QString name;
    QString role;
    QString image;
    bool hasVoice = false;
    QString voiceName;
    QString voiceLanguage;
    QString voiceImage;
    friend bool operator==(const DetailCharacter &, const DetailCharacter &) = default;
};

/// The character tiles of the shown characters page, in answer order.
class DetailCharactersModel : public RowList<DetailCharacter>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the detail page's state")

public:
    enum Role {
        NameRole = kFirstRole,  ///< the character's name
        RoleRole,               ///< "MAIN", "SUPPORTING", ...
        ImageRole,              ///< the character's picture
        HasVoiceRole,           ///< the character has a voice actor
        VoiceNameRole,          ///< the first voice actor's name
        VoiceLanguageRole,      ///< the voice actor's language
        VoiceImageRole,         ///< the voice actor's picture
    };
    Q_ENUM(Role)

    using RowList::RowList;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    [[nodiscard]] QVariant value(const DetailCharacter &row, int role) const override;
};
