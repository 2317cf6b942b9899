/*
 * Exposes the detail page's facts, links and character tiles to QML. For each of the three models,
 * roleNames gives the names delegates use and value picks the matching field of a row. Any other
 * role gives an empty QVariant.
 */
#include "pages/detail_models.h"

QHash<int, QByteArray> DetailFactsModel::roleNames() const
{
    // LastRole lets the view drop the gap after the final fact.
    return {{LabelRole, "label"}, {ValueRole, "value"}, {LinkRole, "link"}, {LastRole, "last"}};
}

QVariant DetailFactsModel::value(const DetailFact &row, int role) const
{
    switch (role) {
    case LabelRole: return row.label;
    case ValueRole: return row.value;
    case LinkRole: return row.link;
    case LastRole: return row.last;
    // An unknown role gives an invalid QVariant, which QML reads as undefined.
    default: return {};
    }
}

QHash<int, QByteArray> DetailLinksModel::roleNames() const
{
    return {{SiteRole, "site"}, {UrlRole, "url"}, {LastRole, "last"}};
}

QVariant DetailLinksModel::value(const DetailLink &row, int role) const
{
    switch (role) {
    case SiteRole: return row.site;
    case UrlRole: return row.url;
    case LastRole: return row.last;
    default: return {};
    }
}

QHash<int, QByteArray> DetailCharactersModel::roleNames() const
{
    return {{NameRole, "name"},           {RoleRole, "role"},
            {ImageRole, "image"},         {HasVoiceRole, "hasVoice"},
            {VoiceNameRole, "voiceName"}, {VoiceLanguageRole, "voiceLanguage"},
            {VoiceImageRole, "voiceImage"}};
}

QVariant DetailCharactersModel::value(const DetailCharacter &row, int role) const
{
    switch (role) {
    case NameRole: return row.name;
    case RoleRole: return row.role;
    case ImageRole: return row.image;
    // A separate flag lets a tile hide its voice-actor half when there is no actor.
    case HasVoiceRole: return row.hasVoice;
    case VoiceNameRole: return row.voiceName;
    case VoiceLanguageRole: return row.voiceLanguage;
    case VoiceImageRole: return row.voiceImage;
    default: return {};
    }
}
