#pragma once
#include "core/media_record.h"
#include "core/player_route.h"
#include "core/record_follower.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

/// What a VideoCard shows of its record, read by key from a record of any shape, and where a tap
/// on its cover leads. A record the card cannot be built from gives a build error instead.
class VideoCardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The card's record (a MediaRecord handle).
    Q_PROPERTY(QObject *record READ record WRITE setRecord NOTIFY recordChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    /// The cover address; never empty when `buildError` is empty.
    Q_PROPERTY(QString cover READ cover NOTIFY contentChanged)
    /// "8.5⭐", or empty when the record has no score.
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY contentChanged)
    /// "EP3 - 06:13", or empty without "airingAt".
    Q_PROPERTY(QString airingText READ airingText NOTIFY contentChanged)
    /// "03/05 (Sun) 04:07" and "EP12", or empty without "airedAt".
    Q_PROPERTY(QString releasedText READ releasedText NOTIFY contentChanged)
    Q_PROPERTY(QString releasedEpisode READ releasedEpisode NOTIFY contentChanged)
    /// Why the card cannot be built, with the stack where that was found; empty when it can.
    Q_PROPERTY(QString buildError READ buildError NOTIFY contentChanged)
    Q_PROPERTY(QString buildStack READ buildStack NOTIFY contentChanged)
    /// Where a tap opens the player: the record, or a record of its "media" for a schedule entry;
    /// for a latest release its episode, so that "EP 31" opens episode 31 (not for episode 1,
    /// whose "pos" asks the history; the lowest episode is where that card starts anyway).
    Q_PROPERTY(PlayerRoute routeArgument READ routeArgument NOTIFY contentChanged)

public:
    explicit VideoCardState(QObject *parent = nullptr);

    [[nodiscard]] QObject *record() const { return m_follower.record(); }
    void setRecord(QObject *record);
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString cover() const { return m_cover; }
    [[nodiscard]] QString scoreText() const { return m_scoreText; }
    [[nodiscard]] QString airingText() const { return m_airingText; }
    [[nodiscard]] QString releasedText() const { return m_releasedText; }
    [[nodiscard]] QString releasedEpisode() const { return m_releasedEpisode; }
    [[nodiscard]] QString buildError() const { return m_buildError; }
    [[nodiscard]] QString buildStack() const { return m_buildStack; }
    [[nodiscard]] PlayerRoute routeArgument() const;

    /// "EP3 - 06:13": the episode and the local time of the airing.
    [[nodiscard]] static QString airingAtText(qint64 airingAt, const QJsonValue &episode);

signals:
    void recordChanged();
    void contentChanged();

private:
    void rebuild();
    /// Keeps a record of a schedule entry's "media" (the same one while it stays as it is).
    void followScheduledMedia(const QJsonObject &json);
    /// The episode number of a latest release; 0 for any other card.
    [[nodiscard]] int releasedNumber() const;
    void fail(const QString &error);

    RecordFollower m_follower;
    QString m_title, m_cover, m_scoreText, m_airingText, m_releasedText, m_releasedEpisode;
    QString m_buildError, m_buildStack;
    MediaRecordPtr m_scheduledMedia;  // the "media" of a schedule entry, as the player's record
};
