#pragma once
#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class Library;

/// The library's series, one row each: the files of one parsed title, season and year, with
/// their match. Files whose name holds no title are rows of their own ("Unmatched").
class LibrarySeriesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library")

public:
    enum Role {
        SeriesKeyRole = Qt::UserRole + 1,  ///< the series' key, empty for a file without a title
        TitleRole,                         ///< the parsed title, or the file name without one
        SeasonRole,                        ///< the parsed season, 0 when none
        YearRole,                          ///< the parsed year, 0 when none
        MediaIdRole,                       ///< the matched catalogue id, or null
        MatchedRole,                       ///< whether a catalogue media is matched
        ManualRole,                        ///< whether the match is the user's own
        FileCountRole,                     ///< how many files the series has
        FirstEpisodeRole,                  ///< the lowest episode number, or null
        LastEpisodeRole,                   ///< the highest episode number, or null
        OfflineRole,                       ///< whether every file is in a folder that is not there
    };

    explicit LibrarySeriesModel(Library *library, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString key;
        QString title;
        int season = 0;
        int year = 0;
        int files = 0;
        int offline = 0;
        std::optional<double> first;
        std::optional<double> last;
    };

    void rebuild();

    QPointer<Library> m_library;
    QList<Row> m_rows;
};
