#pragma once
#include "account/list_change.h"
#include "catalogue/catalogue_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QJsonArray>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class ListChangeQueue;
class LoopbackRedirect;

/// The AniList account: sign-in (browser with a loopback redirect, or a pasted token), the token
/// in the keyring, the viewer, and every authenticated request. The token goes only to
/// "anilistGraphqlUrl"; a token AniList refuses signs the user out once, with a toast.
class AnilistAccount : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)
    Q_PROPERTY(int userId READ userId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString scoreFormat READ scoreFormat NOTIFY changed)
    Q_PROPERTY(bool sessionOnly READ sessionOnly NOTIFY changed)
    Q_PROPERTY(int pendingChanges READ pendingChanges NOTIFY pendingChangesChanged)
    Q_PROPERTY(QString signInError READ signInError NOTIFY changed)

public:
    static AnilistAccount *instance();
    static AnilistAccount *create(class QQmlEngine *, class QJSEngine *);
    ~AnilistAccount() override;

    [[nodiscard]] bool signedIn() const { return m_userId != 0; }
    [[nodiscard]] bool signingIn() const { return m_signingIn; }
    [[nodiscard]] int userId() const { return m_userId; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString avatar() const { return m_avatar; }
    /// The viewer's score format ("POINT_10", "POINT_100", ...).
    [[nodiscard]] QString scoreFormat() const { return m_scoreFormat; }
    /// Whether the token is kept for this run only, because no keyring was reachable.
    [[nodiscard]] bool sessionOnly() const { return m_sessionOnly; }
    /// List changes waiting for AniList to be reachable.
    [[nodiscard]] int pendingChanges() const;

    /// Why the last sign-in failed; empty once another one starts or succeeds.
    [[nodiscard]] QString signInError() const { return m_signInError; }

    /// The authorize page of the settings with this client's id, `response_type=token` and, when
    /// given, the `state` the redirect must bring back and the page AniList redirects to.
    [[nodiscard]] static QUrl authorizeUrl(const QString &state = {}, const QUrl &redirect = {});
    /// AniList's page that shows the token to copy (the pin flow's redirect).
    [[nodiscard]] static QUrl pinUrl();
    /// Opens the browser at the authorize page and listens for the redirect; with no client id
    /// set, only a toast says so.
    Q_INVOKABLE void signIn();
    /// Opens the browser at the authorize page of the pin flow, whose page shows the token.
    Q_INVOKABLE void openPinPage();
    /// The pin flow: a token the user pasted.
    Q_INVOKABLE void signInWithToken(const QString &token);
    Q_INVOKABLE void signOut();

    /// Reads the stored token and confirms it with a Viewer query (start-up).
    QCoro::Task<> restore();
    /// Confirms `token` with a Viewer query and keeps it; false when AniList refused it.
    QCoro::Task<bool> adoptToken(QString token);
    /// Forgets the token and every list record of the account.
    QCoro::Task<> forget();
    /// An authenticated request; a refused token signs the user out.
    QCoro::Task<GraphQLResult> request(QString document, QJsonObject variables, FetchPolicy policy);

    /// Every entry of the viewer's anime list, read in chunks of 500, network first; each a
    /// MediaList object with its media, once (custom lists left out). Nothing when signed out or
    /// nothing could be read.
    QCoro::Task<std::optional<QJsonArray>> loadLists();
    /// The viewer's lists as AniList groups them: the status lists, then the custom lists, each a
    /// MediaListGroup ("name", "status", "isCustomList", "entries") joined over the chunks.
    QCoro::Task<std::optional<QJsonArray>> loadListGroups();
    /// The viewer's entry of a title (network first); null when it is on no list.
    QCoro::Task<std::optional<QJsonObject>> listEntry(int mediaId);
    /// Sends a change of the list; one that cannot reach AniList waits in the queue (as do all
    /// changes while older ones wait). The saved entry, an empty object for a queued change,
    /// nothing when AniList refused it.
    QCoro::Task<std::optional<QJsonObject>> applyChange(ListChange change);
    /// Sends the queued changes in order, as far as AniList takes them.
    QCoro::Task<> flush();
    /// The player's report that `fraction` of episode `episode` of a title was watched; moves
    /// the entry's progress by the rule of `progressAfterWatching` and its settings.
    Q_INVOKABLE void episodeWatched(int mediaId, int episode, int episodes, double fraction);
    QCoro::Task<std::optional<ListChange>> trackEpisode(int mediaId, int episode, std::optional<int> episodes, double fraction);

    /// Whether a result says the token is invalid or expired (400 "Invalid token", or 401).
    [[nodiscard]] static bool refusesToken(const GraphQLResult &result);
    /// Where the browser is sent (tests act as the browser).
    void setBrowser(std::function<bool(const QUrl &)> open) { m_openBrowser = std::move(open); }
    /// The listener of a sign-in in progress (tests); null when none listens.
    [[nodiscard]] LoopbackRedirect *redirect() const { return m_redirect.get(); }

signals:
    void changed();
    /// Emitted after sign-out: every view of the account's lists drops them.
    void signedOut();
    /// Emitted when the viewer was confirmed.
    void signedInChanged();
    void pendingChangesChanged();
    /// An entry of the list changed (saved, removed or queued).
    void listChanged(int mediaId);

private:
    // Not constructible from outside, so that QML takes the one instance from create().
    explicit AnilistAccount(QObject *parent);

    void adoptViewer(const QJsonObject &viewer);
    void openStore();
    void closeStore();
    void setSigningIn(bool value);
    void setSignInError(const QString &text);
    QCoro::Task<> afterRedirect(QString token);
    /// Sends one change; the status of the exchange (0 when unreachable) and the saved entry.
    QCoro::Task<std::pair<int, std::optional<QJsonObject>>> send(const ListChange &change);
    [[nodiscard]] ListChangeQueue &queue();

    std::unique_ptr<CatalogueClient> m_client;
    std::unique_ptr<LoopbackRedirect> m_redirect;
    std::unique_ptr<ListChangeQueue> m_queue;
    QTimer m_flushTimer;
    bool m_flushing = false;
    std::function<bool(const QUrl &)> m_openBrowser;
    QByteArray m_token;
    int m_userId = 0;
    QString m_name;
    QString m_avatar;
    QString m_scoreFormat;
    bool m_sessionOnly = false;
    bool m_signingIn = false;
    QString m_signInError;
};
