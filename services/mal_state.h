#pragma once
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

/// One entry of the demo MyAnimeList user's list, as MyAnimeList keeps it.
struct MalEntry {
    int animeId = 0;
    QString title;
    int episodes = 0;
    QString status;
    int score = 0;
    int watched = 0;
    bool rewatching = false;
    qint64 updatedAt = 0;
};

/// The MyAnimeList stand-in's state: authorization codes with their PKCE challenge, token pairs,
/// the demo user's list and the failures a test asked for.
class MalState
{
public:
    explicit MalState(std::function<qint64()> now) : m_now(std::move(now)) {}

    /// A code for a finished authorization, remembering what the token request must match.
    QString issueCode(const QString &clientId, const QString &challenge, const QString &redirect);
    /// The token pair for `code` when the verifier and client match; the code is spent either way.
    std::optional<QJsonObject> redeemCode(const QString &code, const QString &clientId, const QString &verifier,
                                          const QString &redirect);
    /// A new pair for a live refresh token, which is spent.
    std::optional<QJsonObject> refresh(const QString &refreshToken);
    /// Whether a bearer token is live.
    [[nodiscard]] bool accepts(const QString &accessToken) const;
    /// Every access token ends now (a test of refresh on 401); refresh tokens stay.
    void expireAccessTokens() { m_access.clear(); }
    /// Every token of both kinds ends (a revocation).
    void revokeAll();

    /// The next `count` API requests answer `status` (429, 5xx).
    void failNext(int status, int count);
    /// The status an injected failure answers for this request, if one is due.
    std::optional<int> takeFailure();

    /// The list, by MyAnimeList anime id.
    [[nodiscard]] const std::map<int, MalEntry> &entries() const { return m_entries; }
    /// Sets fields of an entry from a PATCH form, creating it; a fault text when a value is invalid.
    std::optional<QString> update(int animeId, const QHash<QString, QString> &fields, const QString &title, int episodes);
    /// Removes an entry; false when there was none.
    bool remove(int animeId) { return m_entries.erase(animeId) > 0; }
    /// Replaces the list.
    void setEntries(std::map<int, MalEntry> entries) { m_entries = std::move(entries); }

    static constexpr int kUserId = 7001;

private:
    struct Code {
        QString clientId;
        QString challenge;
        QString redirect;
    };
    QJsonObject issuePair();

    std::function<qint64()> m_now;
    QHash<QString, Code> m_codes;
    QHash<QString, qint64> m_access;  // token → expiry (seconds)
    QHash<QString, bool> m_refresh;
    std::map<int, MalEntry> m_entries;
    int m_failStatus = 0;
    int m_failCount = 0;
};
