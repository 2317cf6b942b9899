#pragma once
#include "api/episode_types.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <memory>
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

    /// The source of a record: Enime for the Enime shape (it has "anime"), Kaguya otherwise.
    [[nodiscard]] static std::shared_ptr<EpisodeSource> forRecord(const QJsonObject &record);
};
