#pragma once
#include "account/list_compare.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

/// The rows of "Compare with MyAnimeList": one title whose entries differ, each side as a line.
class TrackerCompareModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by TrackerCompareState")

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,  ///< the title
        AnilistRole,                   ///< AniList's side: "Watching · 7 · 8", or "Not on the list"
        MalRole,                       ///< MyAnimeList's side in the same form
        DifferencesRole,               ///< what differs: "status, progress", "missing on MyAnimeList", ...
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<CompareRow> rows);
    [[nodiscard]] const QList<CompareRow> &rows() const { return m_rows; }
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// One side as a line: the status's list name, progress and score.
    [[nodiscard]] static QString sideText(const std::optional<ListEntryState> &side, double score);
    /// What differs between the sides of a row.
    [[nodiscard]] static QString differences(const CompareRow &row);

private:
    QList<CompareRow> m_rows;
};
