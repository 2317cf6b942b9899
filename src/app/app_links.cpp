#include "app/app_links.h"
#include "app/router.h"
#include "catalogue/graphql_client.h"
#include "catalogue/queries.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr int kHandOffMs = 3000;
}

std::optional<AppLink> parseAppLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("ketra") || url.host() != QLatin1String("anime"))
        return std::nullopt;
    const QString path = url.path();
    if (path != QLatin1String("/player") && path != QLatin1String("/detail"))
        return std::nullopt;
    bool ok = false;
    const int id = QUrlQuery(url).queryItemValue(QStringLiteral("id")).toInt(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return AppLink{QStringLiteral("ketra://anime") + path, id};
}

QString findAppLink(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(QLatin1String("ketra://")))
            return arguments.at(i);
    }
    return {};
}

QString linkServerPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/ketra-links");
}

bool handOffLink(const QString &link, const QString &serverPath)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(kHandOffMs))
        return false;
    socket.write(link.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kHandOffMs))
        return false;
    // The running ketra answers once it has the link.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kHandOffMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

QCoro::Task<QJsonObject> fetchAnimeRecord(int id)
{
    GraphQLClient *client = GraphQLClient::instance();
    if (!client)
        co_return QJsonObject();
    const QJsonObject variables{{QStringLiteral("id"), id}, {QStringLiteral("page"), 1}, {QStringLiteral("size"), 1},
                                {QStringLiteral("type"), QStringLiteral("ANIME")}};
    auto request = client->query(CatalogueQueries::mediaPage(), variables);
    const std::optional<QJsonObject> data = co_await std::move(request);
    if (!data)
        co_return QJsonObject();
    const QJsonArray media = data->value(QStringLiteral("Page")).toObject().value(QStringLiteral("media")).toArray();
    co_return media.isEmpty() ? QJsonObject() : media.first().toObject();
}

AppLinks::AppLinks(QQmlApplicationEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
{
    connect(&m_server, &QLocalServer::newConnection, this, &AppLinks::takeConnection);
}

bool AppLinks::listen(const QString &serverPath)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(serverPath))
        return true;
    QLocalSocket probe;
    probe.connectToServer(serverPath);
    if (probe.waitForConnected(kHandOffMs)) {
        qCInfo(lcApp) << "another ketra takes the links";
        return false;
    }
    // Nobody answers there: a run that ended left its socket behind.
    QLocalServer::removeServer(serverPath);
    const bool ok = m_server.listen(serverPath);
    if (!ok)
        qCWarning(lcApp).noquote() << "links from other starts cannot be taken:" << m_server.errorString();
    return ok;
}

void AppLinks::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QString link = QString::fromUtf8(socket->readLine()).trimmed();
            socket->write("ok\n");
            socket->flush();
            open(link);
        });
    }
}

void AppLinks::open(const QString &link)
{
    if (!link.isEmpty())
        spawn(openWhenReady(link));
}

QCoro::Task<> AppLinks::openWhenReady(QString text)
{
    const std::optional<AppLink> link = parseAppLink(text);
    if (!link) {
        qCWarning(lcApp).noquote() << "not a link ketra opens:" << text;
        co_return;
    }
    if (m_engine->rootObjects().isEmpty())
        co_await qCoro(m_engine, &QQmlApplicationEngine::objectCreated);
    auto fetch = fetchAnimeRecord(link->id);
    const QJsonObject record = co_await std::move(fetch);
    if (record.isEmpty()) {
        showPrimaryToast(QStringLiteral("Not Found Media"));
        co_return;
    }
    auto *router = m_engine->singletonInstance<Router *>(qmlTypeId("Ketra", 1, 0, "Router"));
    const QVariant argument = link->route == QLatin1String("ketra://anime/player")
                                  ? QVariant(QVariantMap{{QStringLiteral("data"), record.toVariantMap()}})
                                  : QVariant(record.toVariantMap());
    if (!router || !router->push(link->route, argument))
        co_return;
    if (auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().value(0))) {
        window->raise();
        window->requestActivate();
    }
    emit opened(link->route, record);
}
