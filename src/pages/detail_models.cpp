#include "pages/detail_models.h"

DetailFactsModel::DetailFactsModel(QObject *parent)
    : RowsModel({"label", "value", "link", "last"}, parent)
{
}

DetailLinksModel::DetailLinksModel(QObject *parent)
    : RowsModel({"site", "url", "last"}, parent)
{
}

DetailCharactersModel::DetailCharactersModel(QObject *parent)
    : RowsModel({"name", "role", "image", "hasVoice", "voiceName", "voiceLanguage", "voiceImage"}, parent)
{
}
