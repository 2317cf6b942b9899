#pragma once
#include "pages/local_shelf.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// The cards of one part of the "On this computer" section.
class LocalShelfModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LocalLibraryState")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        SeriesKeyRole = Qt::UserRole + 1,  ///< the series' key ("Match to…" keeps the choice under it)
        MediaIdRole,                       ///< the catalogue media, 0 when unmatched
        TitleRole,                         ///< catalogue title, else the parsed title or file name
        ParsedNameRole,                    ///< title, season and year as the names tell them
        CoverRole,                         ///< the cover address, empty until known
        SummaryRole,                       ///< "12 files · EP 1–12"
        UnwatchedRole,                     ///< episodes after the last one chosen in the player
        OfflineRole,                       ///< every file is in a folder that is not there now
        ReasonRole,                        ///< why the lookup chose this media, or none
        ScoreRole,                         ///< how well the media's titles fit, 0..1
        ManualRole,                        ///< whether the user chose (or undid) the match
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<ShelfCard> cards);
    [[nodiscard]] const QList<ShelfCard> &cards() const { return m_cards; }

signals:
    void countChanged();

private:
    QList<ShelfCard> m_cards;
};
