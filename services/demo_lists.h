#pragma once
#include "catalogue_objects.h"
#include "graphql_executor.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <variant>

/// One entry of a demo user's anime list; the score is kept on the 100-point scale.
struct DemoListEntry {
    int id = 0;
    int userId = 0;
    int mediaId = 0;
    QString status;
    int scoreRaw = 0;
    int progress = 0;
    int repeat = 0;
    qint64 updatedAt = 0;
    qint64 createdAt = 0;
    /// The user's custom lists that hold the entry too.
    QStringList customLists = {};
};

/// A demo user of the AniList stand-in.
struct DemoUser {
    int id = 0;
    QString name;
    QString scoreFormat;
};

/// The demo AniList accounts: users, the tokens handed out for them and their lists.
class DemoAccounts
{
public:
    DemoAccounts(const CatalogueObjects &objects, std::function<qint64()> now);

    /// A new access token for the demo viewer.
    QString issueToken();
    /// Forgets every token handed out, as a revocation on AniList's site does.
    void revokeTokens() { m_tokens.clear(); }
    /// The user a bearer token belongs to; nothing for an unknown token.
    [[nodiscard]] std::optional<int> userForToken(const QString &token) const;
    /// The user whose request is being answered (0 when the request carried no token).
    void setCurrentUser(int userId) { m_current = userId; }
    [[nodiscard]] int currentUser() const { return m_current; }

    [[nodiscard]] QJsonObject viewer(int userId) const;
    /// The MediaList object of an entry, in the user's score format.
    [[nodiscard]] QJsonObject listObject(const DemoListEntry &entry) const;
    [[nodiscard]] const DemoListEntry *entryFor(int userId, int mediaId) const;
    /// The user's entries in the order of their ids.
    [[nodiscard]] QList<DemoListEntry> entries(int userId) const;
    /// Sets the demo viewer's score format ("POINT_100", "POINT_10_DECIMAL", ...).
    void setScoreFormat(const QString &format) { m_users[kViewerId].scoreFormat = format; }
    /// Fills the demo viewer's list with `count` entries over every status (tests of size); the
    /// first `customCount` of them are in the custom list `customList` too.
    void fillList(int count, const QString &customList = {}, int customCount = 0);
    /// Creates or changes an entry (AniList's SaveMediaListEntry); a fault text on failure.
    std::variant<DemoListEntry, QString> save(int userId, const QJsonObject &arguments);
    /// Removes an entry of the user; false when there is none with that id.
    bool remove(int userId, int entryId);

    [[nodiscard]] static int rawScore(double score, const QString &format);
    [[nodiscard]] static double formatScore(int raw, const QString &format);

private:
    static constexpr int kViewerId = 5001;

    const CatalogueObjects &m_objects;
    std::function<qint64()> m_now;
    QHash<int, DemoUser> m_users;
    QHash<QString, int> m_tokens;
    std::map<int, DemoListEntry> m_entries;  // by entry id
    int m_nextEntryId = 900001;
    int m_current = 0;
};

/// Registers `Query.Viewer`, `Query.MediaListCollection`, `Media.mediaListEntry`,
/// `Mutation.SaveMediaListEntry` and `Mutation.DeleteMediaListEntry`.
void registerListSchema(GqlExecutor &executor, DemoAccounts &accounts, const CatalogueObjects &objects);
