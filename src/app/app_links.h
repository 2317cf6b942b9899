#pragma once
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QQmlApplicationEngine;

/// A "ketra://anime/player?id=21" or "ketra://anime/detail?id=21" link.
struct AppLink {
    QString route;  ///< "ketra://anime/player" or "ketra://anime/detail"
    int id = 0;     ///< the AniList id
};

/// The link a text names; none for anything else.
[[nodiscard]] std::optional<AppLink> parseAppLink(const QString &text);
/// What a start was given besides its options (the program name and `--config` left out).
[[nodiscard]] QStringList startArguments(const QStringList &arguments);
/// The socket in the runtime directory where the running ketra takes later starts' arguments.
[[nodiscard]] QString linkServerPath();

/// How handing a start's arguments to a running ketra went.
enum class HandOff {
    Taken,    ///< the running ketra took them
    NoApp,    ///< no ketra listens there (no socket, or one left by a run that ended)
    Refused,  ///< a ketra listens but did not take them
};
/// Hands `arguments` (possibly none) to the ketra that listens at `serverPath`.
HandOff handOff(const QStringList &arguments, const QString &serverPath);
/// The AniList record of `id`, fetched with the media page document; empty when there is none.
QCoro::Task<QJsonObject> fetchAnimeRecord(int id);

/// Keeps ketra to one app per user: takes the arguments of later starts, raises the window and
/// opens their link, as well as the start's own.
class AppLinks : public QObject
{
    Q_OBJECT

public:
    /// The longest message a later start may send; a client past it is dropped.
    static constexpr qint64 kLongestMessage = 64 * 1024;

    explicit AppLinks(QQmlApplicationEngine *engine, QObject *parent = nullptr);
    /// Listens at `serverPath`, replacing a socket left behind by a run that ended; false when
    /// another ketra listens there, whose socket is never taken over.
    bool listen(const QString &serverPath);
    /// Takes a start's arguments once the window is there: raises it and opens the link they name.
    void take(const QStringList &arguments);

signals:
    /// A later start handed over its arguments (tests, diagnostics).
    void handedOver(const QStringList &arguments);
    /// A link was opened: its route was pushed (tests, diagnostics).
    void opened(const QString &route, const QJsonObject &record);
    /// A link could not be opened and the user was told (tests, diagnostics).
    void refused(const QString &text);

private:
    QCoro::Task<> takeWhenReady(QStringList arguments, bool raise);
    QCoro::Task<> open(QString text);
    void takeConnection();
    void readMessage(class QLocalSocket *socket);
    void raiseWindow();

    QQmlApplicationEngine *m_engine;
    QLocalServer m_server;
};
