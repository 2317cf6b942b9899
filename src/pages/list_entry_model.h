#pragma once
#include "core/media_record.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QtQml/qqmlregistration.h>

/// The entries of one AniList list as the Library tab shows them, latest update first.
class ListEntryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by LibraryPageState")

public:
    enum Role {
        MediaIdRole = Qt::UserRole + 1,  ///< the title's id
        TitleRole,                       ///< the display title
        CoverRole,                       ///< the cover image's address
        ProgressRole,                    ///< "7 / 12" (or "7 / ?" while the count is unknown)
        ScoreRole,                       ///< the score in the account's format; 0 for none
        RecordRole,                      ///< the title's record (a MediaRecord handle), the same for a title while the model lives
    };

    using QAbstractListModel::QAbstractListModel;

    /// Replaces the entries; they are shown sorted by "updatedAt", newest first.
    void setEntries(QList<QJsonObject> entries);
    /// Brings the rows to `entries` by moves, inserts, removals and changes of single rows, so
    /// the rows of unchanged entries (and their delegates) stay as they are.
    void updateEntries(QList<QJsonObject> entries);
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    /// The MediaList object of `row`.
    [[nodiscard]] QJsonObject entryAt(int row) const { return m_entries.value(row); }
    /// "7 / 12" for an entry.
    [[nodiscard]] static QString progressText(const QJsonObject &entry);

private:
    /// Puts `entry` at `row`, from a later row or new; rows before `row` are final.
    void placeRow(int row, const QJsonObject &entry);

    /// The record of a title, made from its media object the first time it is asked for.
    MediaRecord *recordOf(int mediaId, const QJsonObject &media) const;

    QList<QJsonObject> m_entries;
    mutable QHash<int, MediaRecordPtr> m_records;
};
