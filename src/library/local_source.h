#pragma once
#include "api/episode_source.h"

#include <QPointer>

class Library;

/// The provider "Local": the files of the library matched to one catalogue media, each an
/// episode whose stream is the file itself. A file is opened only when the library vouches for
/// it at that moment; one that went away answers "File not found: NAME".
class LocalSource : public EpisodeSource
{
public:
    /// The provider's name in the provider list.
    static inline const QString kProvider = QStringLiteral("Local");

    /// The start of the record id of a series no catalogue media is matched to.
    static inline const QString kUnmatchedPrefix = QStringLiteral("local:");

    /// The files placed in catalogue media `mediaId` (continued numbering counted into its season).
    LocalSource(Library *library, int mediaId);
    /// The files of series `series` (a series key, or the path of a file without a title), by
    /// their own episode numbers.
    LocalSource(Library *library, const QString &series);
    /// The record id that plays an unmatched series: "local:" and the series.
    [[nodiscard]] static QString recordId(const QString &series);
    /// The local source of a record (by its "id": a catalogue id, or an unmatched series' id),
    /// or none when no file is matched to it.
    [[nodiscard]] static std::shared_ptr<EpisodeSource> forRecord(Library *library, const QJsonObject &record);

    QCoro::Task<QList<Provider>> providers() override;
    QCoro::Task<EpisodeStreams> streams(Provider provider, Episode episode) override;
    QCoro::Task<QString> subtitleText(Subtitle subtitle) override;
    [[nodiscard]] std::optional<QString> localFile(const Stream &stream) const override;
    [[nodiscard]] QString episodeNote(const Episode &episode) const override;

    /// The matched files as episodes, in the library's order.
    [[nodiscard]] const QList<Episode> &files() const { return m_episodes; }

private:
    /// The checked path of one of this source's files; throws "File not found: NAME".
    [[nodiscard]] QString openable(const QString &path) const;

    QPointer<Library> m_library;
    QList<Episode> m_episodes;
    QHash<QString, Stream> m_streams;
};
