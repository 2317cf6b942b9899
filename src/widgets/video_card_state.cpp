/*
 * Turns the followed record's JSON into the card's display texts and its player route, and
 * rebuilds all of them when a new record is set or the follower reports a change. rebuild clears
 * every text and the error first, then fills them in order. The first shape check that fails sets
 * buildError and keeps the airing and release texts from being built. A schedule entry's "media"
 * object gets its own MediaRecord, which is kept across rebuilds while its JSON is unchanged, and
 * routeArgument prefers it to the record itself.
 */
#include "widgets/video_card_state.h"
#include "core/date_util.h"
#include "core/guard.h"
#include "core/media_fields.h"

#include <QJsonObject>

namespace {
// A missing key and an explicit JSON null both count as absent.
bool present(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}
}

VideoCardState::VideoCardState(QObject *parent)
    : QObject(parent)
    , m_follower(this, [this] { rebuild(); })
{
}

void VideoCardState::setRecord(QObject *record)
{
    // When follow returns false, neither recordChanged nor a rebuild follows.
    if (!m_follower.follow(record))
        return;
    emit recordChanged();
    rebuild();
}

QString VideoCardState::airingAtText(qint64 airingAt, const QJsonValue &episode)
{
    return QStringLiteral("EP") + interpolated(episode) + QStringLiteral(" - ") + DateUtil::airingTimeText(airingAt);
}

PlayerRoute VideoCardState::routeArgument() const
{
    if (m_scheduledMedia)
        return {m_scheduledMedia.data()};
    const int episode = releasedNumber();
    // Example: a release numbered 31 gives {record, 31}. Episode 1 and any card that is not a
    // release give {record, 0}.
    return {m_follower.record(), episode > 1 ? episode : 0};
}

int VideoCardState::releasedNumber() const
{
    const MediaRecord *record = m_follower.record();
    // m_releasedEpisode is set only after airedAt parsed, so every other card gets 0 here.
    if (!record || m_releasedEpisode.isEmpty())
        return 0;
    const QJsonValue number = record->value(QStringLiteral("number"));
    // The number may be text or a number: "31" and 31 both give 31, and text that is not a whole
    // number gives 0.
    return number.isString() ? number.toString().toInt() : number.toInt();
}

void VideoCardState::fail(const QString &error)
{
    m_buildError = error;
    m_buildStack = captureStackTrace();
}

void VideoCardState::followScheduledMedia(const QJsonObject &json)
{
    if (!present(json.value(QStringLiteral("airingAt")))) {
        m_scheduledMedia.reset();
        return;
    }
    const QJsonObject media = json.value(QStringLiteral("media")).toObject();
    // The record is recreated only when the media JSON differs, so the route keeps one record
    // object across rebuilds that leave it as it is.
    if (!m_scheduledMedia || m_scheduledMedia->json() != media)
        m_scheduledMedia = MediaRecord::create(media);
}

void VideoCardState::rebuild()
{
    // Clearing first means no text from an earlier record survives a rebuild that fails or lacks a
    // key.
    m_title = m_cover = m_scoreText = m_airingText = m_releasedText = m_releasedEpisode = QString();
    m_buildError = m_buildStack = QString();
    if (!m_follower.record()) {
        m_scheduledMedia.reset();
        emit contentChanged();
        return;
    }
    const QJsonObject &json = m_follower.record()->json();
    followScheduledMedia(json);
    m_title = getEnimeTitle(json);
    m_cover = getEnimeImage(json);
    if (const auto score = ::scoreText(json.value(QStringLiteral("averageScore"))))
        m_scoreText = *score + QStringLiteral("⭐");

    const QJsonValue airingAt = json.value(QStringLiteral("airingAt"));
    const QJsonValue airedAt = json.value(QStringLiteral("airedAt"));
    // Only the first failing check is recorded, in this order: cover, then airingAt, then airedAt.
    if (m_cover.isEmpty()) {
        fail(QStringLiteral("VideoCard: the record has no cover address"));
    } else if (present(airingAt) && !airingAt.isDouble()) {
        fail(QStringLiteral("VideoCard: \"airingAt\" is not a number of seconds"));
    } else if (present(airedAt) && !airedAt.isString()) {
        fail(QStringLiteral("VideoCard: \"airedAt\" is not a text"));
    }
    if (m_buildError.isEmpty() && present(airingAt))
        m_airingText = airingAtText(static_cast<qint64>(airingAt.toDouble()), json.value(QStringLiteral("episode")));
    if (m_buildError.isEmpty() && present(airedAt)) {
        const auto released = DateUtil::releasedDateText(airedAt.toString());
        // An airedAt text the date parser rejects becomes the error, with the text after a
        // newline. releasedEpisode then stays empty, so the route carries no episode.
        if (!released) {
            fail(QStringLiteral("FormatException: Invalid date format\n") + airedAt.toString());
        } else {
            m_releasedText = *released;
            m_releasedEpisode = QStringLiteral("EP") + interpolated(json.value(QStringLiteral("number")));
        }
    }
    emit contentChanged();
}
