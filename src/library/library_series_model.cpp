/*
 * Groups the library's files into one row per series key for QML, sorted by title without regard
 * to case. A change of files rebuilds every row under a full model reset. A change of matches only
 * signals the three match roles for every row, because data reads matches from the library on each
 * call instead of keeping them in the rows.
 */
#include "library/library_series_model.h"
#include "library/library.h"
#include "library/series_key.h"

#include <QFileInfo>

LibrarySeriesModel::LibrarySeriesModel(Library *library, QObject *parent)
    : QAbstractListModel(parent)
    , m_library(library)
{
    connect(library, &Library::filesChanged, this, &LibrarySeriesModel::rebuild);
    connect(library, &Library::matchesChanged, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {MediaIdRole, MatchedRole, ManualRole});
    });
    rebuild();
}

void LibrarySeriesModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    QHash<QString, qsizetype> byKey;
    for (const LibraryFile &file : m_library->files()) {
        const QString key = seriesKey(file.name);
        // An empty key never groups, so each file without a title gets a row of its own, titled by
        // its file name.
        qsizetype at = key.isEmpty() ? -1 : byKey.value(key, -1);
        if (at < 0) {
            at = m_rows.size();
            m_rows.append({key, key.isEmpty() ? QFileInfo(file.path).fileName() : file.name.title, file.name.season,
                           file.name.year, 0, 0, std::nullopt, std::nullopt});
            if (!key.isEmpty())
                byKey.insert(key, at);
        }
        Row &row = m_rows[at];
        ++row.files;
        row.offline += file.offline ? 1 : 0;
        if (file.name.episode) {
            // A file holding a range counts up to its last episode: files 1–2 and 5 give first 1
            // and last 5.
            const double last = file.name.lastEpisode.value_or(*file.name.episode);
            // value_or lets the first numbered file set both first and last.
            row.first = std::min(row.first.value_or(*file.name.episode), *file.name.episode);
            row.last = std::max(row.last.value_or(last), last);
        }
    }
    std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
    endResetModel();
}

int LibrarySeriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibrarySeriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || !m_library)
        return {};
    const Row &row = m_rows.at(index.row());
    // value() gives a default-constructed SeriesMatch for a series with no stored match.
    const SeriesMatch match = m_library->matches().value(row.key);
    const auto number = [](const std::optional<double> &value) { return value ? QVariant(*value) : QVariant(); };
    switch (role) {
    case SeriesKeyRole: return row.key;
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case SeasonRole: return row.season;
    case YearRole: return row.year;
    case MediaIdRole: return match.mediaId ? QVariant(*match.mediaId) : QVariant();
    case MatchedRole: return match.mediaId.has_value();
    case ManualRole: return match.manual;
    case FileCountRole: return row.files;
    case FirstEpisodeRole: return number(row.first);
    case LastEpisodeRole: return number(row.last);
    // True only when all of the row's files are offline; a row is made only together with a file,
    // so files is never 0 here.
    case OfflineRole: return row.offline == row.files;
    default: return {};
    }
}

QHash<int, QByteArray> LibrarySeriesModel::roleNames() const
{
    return {{SeriesKeyRole, "seriesKey"}, {TitleRole, "title"}, {SeasonRole, "season"}, {YearRole, "year"},
            {MediaIdRole, "mediaId"}, {MatchedRole, "matched"}, {ManualRole, "manual"}, {FileCountRole, "fileCount"},
            {FirstEpisodeRole, "firstEpisode"}, {LastEpisodeRole, "lastEpisode"}, {OfflineRole, "offline"}};
}
