#include "widgets/video_card_state.h"
#include "core/date_util.h"
#include "core/guard.h"
#include "core/media_fields.h"

#include <QJsonObject>
#include <QLocale>

namespace {
bool present(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}
}

VideoCardState::VideoCardState(QObject *parent)
    : QObject(parent)
{
}

void VideoCardState::setRecord(QObject *record)
{
    auto *typed = qobject_cast<MediaRecord *>(record);
    if (m_record == typed && typed)
        return;
    if (m_record)
        disconnect(m_record, nullptr, this, nullptr);
    m_record = typed;
    if (m_record)
        connect(m_record, &MediaRecord::changed, this, &VideoCardState::rebuild);
    emit recordChanged();
    rebuild();
}

std::optional<QString> VideoCardState::scoreBadgeText(const QJsonValue &averageScore)
{
    if (!present(averageScore) || !averageScore.isDouble())
        return std::nullopt;
    const double tenth = averageScore.toDouble() / 10.0;
    QString text = QString::number(tenth, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QStringLiteral("⭐");
}

QString VideoCardState::interpolated(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    default:
        return QStringLiteral("[…]");
    }
}

QString VideoCardState::airingAtText(qint64 airingAt, const QJsonValue &episode)
{
    return QStringLiteral("EP") + interpolated(episode) + QStringLiteral(" - ") + DateUtil::airingTimeText(airingAt);
}

QVariantMap VideoCardState::routeArgument() const
{
    if (!m_record)
        return {};
    if (present(m_record->value(QStringLiteral("airingAt"))))
        return {{QStringLiteral("data"), m_record->value(QStringLiteral("media")).toObject().toVariantMap()}};
    return {{QStringLiteral("data"), QVariant::fromValue<QObject *>(m_record.data())}};
}

void VideoCardState::fail(const QString &error)
{
    m_buildError = error;
    m_buildStack = captureStackTrace();
}

void VideoCardState::rebuild()
{
    m_title = m_cover = m_scoreText = m_airingText = m_releasedText = m_releasedEpisode = QString();
    m_buildError = m_buildStack = QString();
    if (!m_record) {
        emit contentChanged();
        return;
    }
    const QJsonObject &json = m_record->json();
    m_title = getEnimeTitle(json);
    m_cover = getEnimeImage(json);
    m_scoreText = scoreBadgeText(json.value(QStringLiteral("averageScore"))).value_or(QString());

    const QJsonValue airingAt = json.value(QStringLiteral("airingAt"));
    const QJsonValue airedAt = json.value(QStringLiteral("airedAt"));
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
        if (!released) {
            fail(QStringLiteral("FormatException: Invalid date format\n") + airedAt.toString());
        } else {
            m_releasedText = *released;
            m_releasedEpisode = QStringLiteral("EP") + interpolated(json.value(QStringLiteral("number")));
        }
    }
    emit contentChanged();
}
