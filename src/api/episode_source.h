#pragma once
#include "api/episode_types.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

/// An answer of the wrong shape, or none: ends the step that asked, with its text for the screen
/// and, where there is more to say, a detail for the log.
class SourceError : public std::runtime_error
{
public:
    explicit SourceError(const QString &text, const QString &detail = {})
        : std::runtime_error(text.toStdString())
        , m_text(text)
        , m_detail(detail)
    {
    }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const QString &detail() const { return m_detail; }

private:
    QString m_text;
    QString m_detail;
};

/// Where the episodes of one anime come from. Every step may throw SourceError. Held by shared
/// pointer: a step keeps its source alive until it ends, also when its page has closed.
class EpisodeSource : public std::enable_shared_from_this<EpisodeSource>
{
public:
    virtual ~EpisodeSource() = default;

    /// The providers of the anime, each with its episodes; the first preferred one is `preferred`.
    virtual QCoro::Task<QList<Provider>> providers() = 0;
    /// The index of the provider chosen at start among `providers` (not empty).
    [[nodiscard]] virtual qsizetype preferred(const QList<Provider> &providers) const;
    /// The episodes of `provider`, ascending by number.
    [[nodiscard]] virtual QList<Episode> episodes(const Provider &provider) const;
    /// The streams and subtitles of `episode` of `provider`.
    virtual QCoro::Task<EpisodeStreams> streams(Provider provider, Episode episode) = 0;
    /// The text of a subtitle file.
    virtual QCoro::Task<QString> subtitleText(Subtitle subtitle) = 0;
    /// The path to open for `stream`, checked now: none when the stream is not a file of this
    /// source (it is then opened by address, and only an http or https one). Throws SourceError
    /// when it is this source's file and cannot be read.
    [[nodiscard]] virtual std::optional<QString> localFile(const Stream &stream) const;
    /// A short mark beside an episode in its list ("File not found"); empty for none.
    [[nodiscard]] virtual QString episodeNote(const Episode &episode) const;
    /// Why this source can give nothing at all ("No episode service is configured …"); empty
    /// when it can.
    [[nodiscard]] virtual QString unavailableNote() const;

    /// The source of a record: Enime for the Enime shape (it has "anime"), Kaguya otherwise;
    /// where local files are known for the record, their source comes first beside it, and is
    /// the only one when no episode service is configured or the record is an unmatched
    /// series of the library.
    [[nodiscard]] static std::shared_ptr<EpisodeSource> forRecord(const QJsonObject &record);

    /// Makes the local-file source of a record, or none when the record has no local files.
    using LocalSources = std::function<std::shared_ptr<EpisodeSource>(const QJsonObject &record)>;
    /// Set once by the application when its local library exists.
    static void setLocalSources(LocalSources sources);
};
