#pragma once
#include <QAbstractListModel>
#include <QJsonObject>
#include <QtQml/qqmlregistration.h>

/// One catalogue media offered in "Match to…".
struct MatchChoice {
    int mediaId = 0;
    QString title;
    QString romaji;
    int year = 0;
    QString format;
    QString cover;
    /// How well its titles fit the series (a lookup's candidate); -1 for a search result.
    double score = -1;
};

/// The media "Match to…" offers: a series' candidates, or the results of a search.
class MatchChoiceModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LocalLibraryState")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        MediaIdRole = Qt::UserRole + 1,  ///< the catalogue id
        TitleRole,                       ///< the title shown
        RomajiRole,                      ///< the romaji title
        YearRole,                        ///< the season's year, 0 when unknown
        FormatRole,                      ///< "TV", "MOVIE", …; empty when unknown
        CoverRole,                       ///< the cover address, empty when unknown
        ScoreRole,                       ///< the candidate's score 0..1, -1 for a search result
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    /// The choice a catalogue Media object (or kept facts) makes; only the id when `media` is empty.
    [[nodiscard]] static MatchChoice choiceOf(int mediaId, const QJsonObject &media, double score = -1);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setChoices(QList<MatchChoice> choices);
    [[nodiscard]] const QList<MatchChoice> &choices() const { return m_choices; }

signals:
    void countChanged();

private:
    QList<MatchChoice> m_choices;
};
