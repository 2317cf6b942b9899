#include "mal_state.h"

#include <QRandomGenerator>
#include <QStringList>

namespace {
// A month, as MyAnimeList's access tokens last.
constexpr qint64 kAccessLifetime = 31 * 24 * 3600;

QString randomText()
{
    // Joins two random 64-bit numbers written in base 36. Each part is 1 to 13 characters, so
    // tokens vary in length.
    return QString::number(QRandomGenerator::global()->generate64(), 36)
           + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// The five statuses update accepts; any other status text is refused.
const QStringList kStatuses{QStringLiteral("watching"), QStringLiteral("completed"), QStringLiteral("on_hold"),
                            QStringLiteral("dropped"), QStringLiteral("plan_to_watch")};
}

QString MalState::issueCode(const QString &clientId, const QString &challenge, const QString &redirect)
{
    const QString code = randomText();
    m_codes.insert(code, {clientId, challenge, redirect});
    return code;
}

std::optional<QJsonObject> MalState::redeemCode(const QString &code, const QString &clientId, const QString &verifier,
                                                const QString &redirect)
{
    const auto it = m_codes.constFind(code);
    if (it == m_codes.cend())
        return std::nullopt;
    // The code is copied before the erase because the iterator is invalid afterwards.
    const Code held = *it;
    m_codes.erase(it);
    // The plain method: the verifier is the challenge itself.
    if (held.clientId != clientId || held.challenge != verifier || verifier.size() < 43 || held.redirect != redirect)
        return std::nullopt;
    return issuePair();
}

std::optional<QJsonObject> MalState::refresh(const QString &refreshToken)
{
    // remove returns the number of items removed, so an unknown or already used refresh token
    // gives 0 and no new pair.
    if (!m_refresh.remove(refreshToken))
        return std::nullopt;
    return issuePair();
}

QJsonObject MalState::issuePair()
{
    const QString access = randomText();
    const QString refresh = randomText();
    // Expiry is an absolute time taken from m_now. accepts requires it to be strictly later than
    // now, so a token stops working at exactly its expiry second.
    m_access.insert(access, m_now() + kAccessLifetime);
    m_refresh.insert(refresh, true);
    return {{QStringLiteral("token_type"), QStringLiteral("Bearer")},
            {QStringLiteral("expires_in"), kAccessLifetime},
            {QStringLiteral("access_token"), access},
            {QStringLiteral("refresh_token"), refresh}};
}

bool MalState::accepts(const QString &accessToken) const
{
    const auto it = m_access.constFind(accessToken);
    return it != m_access.cend() && *it > m_now();
}

void MalState::revokeAll()
{
    m_access.clear();
    m_refresh.clear();
}

void MalState::failNext(int status, int count)
{
    m_failStatus = status;
    m_failCount = count;
}

std::optional<int> MalState::takeFailure()
{
    // A count of 0 or below means no failure is due; each due failure lowers the count by one.
    if (m_failCount <= 0)
        return std::nullopt;
    --m_failCount;
    return m_failStatus;
}

std::optional<QString> MalState::update(int animeId, const QHash<QString, QString> &fields, const QString &title,
                                        int episodes)
{
    // A PATCH for an id not on the list starts from a plan_to_watch entry that has the caller's
    // title and episode count.
    MalEntry entry = m_entries.count(animeId) ? m_entries.at(animeId)
                                              : MalEntry{animeId, title, episodes, QStringLiteral("plan_to_watch"), 0, 0, false, 0};
    if (fields.contains(QStringLiteral("status"))) {
        if (!kStatuses.contains(fields.value(QStringLiteral("status"))))
            return QStringLiteral("invalid status");
        entry.status = fields.value(QStringLiteral("status"));
    }
    bool ok = true;
    if (fields.contains(QStringLiteral("score"))) {
        entry.score = fields.value(QStringLiteral("score")).toInt(&ok);
        if (!ok || entry.score < 0 || entry.score > 10)
            return QStringLiteral("invalid score");
    }
    // The form field is num_watched_episodes, while listStatus reports the same value as
    // num_episodes_watched.
    if (fields.contains(QStringLiteral("num_watched_episodes"))) {
        // Only non-numbers and negative values are refused; the watched count may exceed the
        // episode count.
        entry.watched = fields.value(QStringLiteral("num_watched_episodes")).toInt(&ok);
        if (!ok || entry.watched < 0)
            return QStringLiteral("invalid num_watched_episodes");
    }
    if (fields.contains(QStringLiteral("is_rewatching"))) {
        const QString value = fields.value(QStringLiteral("is_rewatching"));
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            return QStringLiteral("invalid is_rewatching");
        entry.rewatching = value == QLatin1String("true");
    }
    // Every check returns before this write, so a faulty form leaves the entry, or its absence,
    // unchanged.
    entry.updatedAt = m_now();
    m_entries[animeId] = entry;
    return std::nullopt;
}
