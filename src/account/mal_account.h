#pragma once
#include "account/list_change.h"
#include "net/request_gate.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ListChangeQueue;
class LoopbackRedirect;

/// One entry of the MyAnimeList list, as MyAnimeList states it.
struct MalListEntry {
    int malId = 0;
    QString title;
    QString picture;
    int episodes = 0;
    QString status;
    int score = 0;
    int progress = 0;
    bool rewatching = false;
};

/// The MyAnimeList account: sign-in by OAuth 2 with PKCE (plain) through the loopback redirect,
/// the token pair in the keyring, the list, and the outbox of list changes. A token about to end,
/// or answered 401, is refreshed once; a refused refresh signs the user out with a toast.
class MalAccount : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool signingIn READ signingIn NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(bool sessionOnly READ sessionOnly NOTIFY changed)
    Q_PROPERTY(int pendingChanges READ pendingChanges NOTIFY pendingChangesChanged)
    Q_PROPERTY(QString signInError READ signInError NOTIFY changed)

public:
    static MalAccount *instance();
    static MalAccount *create(class QQmlEngine *, class QJSEngine *);
    ~MalAccount() override;

    [[nodiscard]] bool signedIn() const { return m_userId != 0; }
    [[nodiscard]] bool signingIn() const { return m_signingIn; }
    [[nodiscard]] int userId() const { return m_userId; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString avatar() const { return m_avatar; }
    /// Whether the tokens are kept for this run only, because no keyring was reachable.
    [[nodiscard]] bool sessionOnly() const { return m_sessionOnly; }
    /// List changes waiting for MyAnimeList to be reachable.
    [[nodiscard]] int pendingChanges() const;
    /// Why the last sign-in failed; empty once another one starts or succeeds.
    [[nodiscard]] QString signInError() const { return m_signInError; }

    /// A PKCE verifier: 128 unreserved characters (plain method: it is its own challenge).
    [[nodiscard]] static QString makeVerifier();
    /// The authorize page of the settings for this client, with the challenge, `state` and redirect.
    [[nodiscard]] static QUrl authorizeUrl(const QString &verifier, const QString &state, const QUrl &redirect);
    /// Opens the browser at the authorize page and listens for the redirect; with no client id
    /// set, a message names the setting.
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signOut();
    /// Follows what the player reports watched, by the same progress rule as AniList's.
    Q_INVOKABLE void episodeWatched(int mediaId, int episode, int episodes, double fraction);

    /// Reads the stored tokens and confirms them with `users/@me` (start-up).
    QCoro::Task<> restore();
    /// Forgets the tokens and every queued change of the account.
    QCoro::Task<> forget();
    /// How an API request ended: the HTTP status (0 when unreachable or signed out) and the body.
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    /// A request to the API with the access token (refreshed once when needed); `url` is under
    /// "malApiUrl".
    QCoro::Task<Answer> request(QByteArray verb, QUrl url, QByteArray form = {});
    /// A public read under "malApiUrl" with only the client id.
    QCoro::Task<Answer> publicRead(QString path);

    /// Every entry of the list, paged by `paging.next`; nothing when signed out or unreadable.
    QCoro::Task<std::optional<QList<MalListEntry>>> loadList();
    /// Sends a change (absolute values in MyAnimeList's terms, `mediaId` the anime id); one that
    /// cannot reach MyAnimeList waits in the outbox (as do all while older ones wait). True once
    /// sent or queued; false when refused or signed out.
    QCoro::Task<bool> applyChange(ListChange change);
    /// Sends the queued changes in order, as far as MyAnimeList takes them.
    QCoro::Task<> flush();
    /// The wait before the next flush after a failure; grows with each failure in a row.
    [[nodiscard]] int retryDelayMs() const { return m_retryDelayMs; }

    /// Where the browser is sent (tests act as the browser).
    void setBrowser(std::function<bool(const QUrl &)> open) { m_openBrowser = std::move(open); }
    /// The listener of a sign-in in progress (tests); null when none listens.
    [[nodiscard]] LoopbackRedirect *redirect() const { return m_redirect.get(); }

signals:
    void changed();
    void signedOut();
    void signedInChanged();
    void pendingChangesChanged();
    /// An entry of the list changed (saved, removed or queued); `malId` is MyAnimeList's id.
    void listChanged(int malId);
    /// A refresh of the tokens ended (those waiting for it go on).
    void refreshDone(bool ok);

private:
    struct Tokens {
        QString access;
        QString refresh;
        qint64 expiresAt = 0;  // seconds since the epoch
    };

    explicit MalAccount(QObject *parent);
    QCoro::Task<> afterCode(QString code, QString verifier, QUrl redirect);
    QCoro::Task<bool> adoptTokens(Tokens tokens);
    /// Exchanges a grant for tokens; nothing when refused, and `reached` false when unreachable.
    QCoro::Task<std::optional<Tokens>> tokenRequest(QByteArray form, bool *reached);
    /// Refreshes the pair once; false when MyAnimeList refused (the user is then signed out).
    QCoro::Task<bool> refreshTokens();
    QCoro::Task<Answer> sendRaw(QByteArray verb, QUrl url, QByteArray form, QByteArray authorization);
    QCoro::Task<> storeTokens();
    /// Sends one change; the status of the exchange (0 when unreachable).
    QCoro::Task<int> send(const ListChange &change);
    void scheduleRetry();
    void setSigningIn(bool value);
    void setSignInError(const QString &text);
    [[nodiscard]] ListChangeQueue &queue();

    QNetworkAccessManager m_network;
    RequestGate m_gate;
    std::unique_ptr<LoopbackRedirect> m_redirect;
    std::unique_ptr<ListChangeQueue> m_queue;
    std::function<bool(const QUrl &)> m_openBrowser;
    QTimer m_flushTimer;
    int m_retryDelayMs = 0;
    bool m_flushing = false;
    bool m_refreshBusy = false;
    Tokens m_tokens;
    int m_userId = 0;
    QString m_name;
    QString m_avatar;
    bool m_sessionOnly = false;
    bool m_signingIn = false;
    QString m_signInError;
};
