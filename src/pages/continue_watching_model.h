#pragma once
#include "core/media_record.h"
#include "core/row_list.h"
#include "playback/saved_position.h"

#include <QHash>
#include <QJsonObject>

#include <QtQml/qqmlregistration.h>

class PositionStore;

/// One title to continue, as its card shows it.
struct ContinueWatchingRow
{
    QString mediaId;
    QString title;
    QString cover;
    int episode = 0;
    QString episodeText;
    double position = 0;
    double progress = 0;
    QString timeLeft;
    MediaRecordPtr record;
    friend bool operator==(const ContinueWatchingRow &, const ContinueWatchingRow &) = default;
};

/// "Continue watching": the titles with an unfinished episode, most recent first, each with
/// what its card shows and where a tap takes the player. Follows the positions store.
class ContinueWatchingModel : public RowList<ContinueWatchingRow>
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        MediaIdRole = kFirstRole,  ///< the title's id, in text form
        TitleRole,                 ///< the display title
        CoverRole,                 ///< the cover image's address
        EpisodeRole,               ///< the episode's number
        EpisodeTextRole,           ///< "EP 3"
        PositionRole,              ///< seconds into the episode
        ProgressRole,              ///< the share watched, from 0 to 1 (0 when the length is unknown)
        TimeLeftRole,              ///< "12:34 left"; empty when the length is unknown
        RecordRole,                ///< the title's record (a MediaRecord handle), as the watch history keeps it
    };
    Q_ENUM(Role)

    /// Follows the application's positions store.
    explicit ContinueWatchingModel(QObject *parent = nullptr);
    /// Follows `store` (tests).
    explicit ContinueWatchingModel(PositionStore *store, QObject *parent = nullptr);

    /// Takes the title of row `row` off the list: its saved places are forgotten.
    Q_INVOKABLE void remove(int row);
    /// Reads the store and the watch history again.
    Q_INVOKABLE void reload();

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    [[nodiscard]] QVariant value(const ContinueWatchingRow &row, int role) const override;

private:
    [[nodiscard]] const QHash<QString, QJsonObject> &historyRecords();
    [[nodiscard]] ContinueWatchingRow rowOf(const SavedPosition &saved, const QJsonObject &record);

    PositionStore *m_store;
    // Saves come every few seconds while a video plays; the history and most rows stay as they
    // were, so both are kept between reloads.
    QString m_historyText;
    QHash<QString, QJsonObject> m_records;
    QHash<QString, std::pair<qint64, ContinueWatchingRow>> m_rows;
};
