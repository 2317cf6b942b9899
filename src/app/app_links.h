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
/// The first argument that is a ketra:// link; empty when there is none.
[[nodiscard]] QString findAppLink(const QStringList &arguments);
/// The socket in the runtime directory where the running ketra takes links.
[[nodiscard]] QString linkServerPath();
/// Hands `link` to the ketra that listens at `serverPath`; false when none takes it.
bool handOffLink(const QString &link, const QString &serverPath);
/// The AniList record of `id`, fetched with the media page document; empty when there is none.
QCoro::Task<QJsonObject> fetchAnimeRecord(int id);

/// Takes links from later starts of ketra and opens them, as well as the start's own link.
class AppLinks : public QObject
{
    Q_OBJECT

public:
    explicit AppLinks(QQmlApplicationEngine *engine, QObject *parent = nullptr);
    /// Listens at `serverPath`, replacing a socket left behind by a run that ended.
    bool listen(const QString &serverPath);
    /// Opens a link once the window is there: fetches the record and pushes its route.
    void open(const QString &link);

signals:
    /// A link was opened: its route was pushed (tests, diagnostics).
    void opened(const QString &route, const QJsonObject &record);

private:
    QCoro::Task<> openWhenReady(QString link);
    void takeConnection();

    QQmlApplicationEngine *m_engine;
    QLocalServer m_server;
};
