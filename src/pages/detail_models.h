#pragma once
#include "core/rows_model.h"

#include <QtQml/qqmlregistration.h>

/// The detail page's facts: "label: value" rows; the first one, the AniList address, is a link.
class DetailFactsModel : public RowsModel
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

    explicit DetailFactsModel(QObject *parent = nullptr);
};

/// The record's external and streaming links, "site: url" a row.
class DetailLinksModel : public RowsModel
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

    explicit DetailLinksModel(QObject *parent = nullptr);
};

/// The character tiles of the shown characters page, in answer order.
class DetailCharactersModel : public RowsModel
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

    explicit DetailCharactersModel(QObject *parent = nullptr);
};
