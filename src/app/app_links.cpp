#include "app/app_links.h"
#include "app/router.h"
#include "catalogue/graphql_client.h"
#include "catalogue/queries.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr int kConnectMs = 3000;
// A running ketra answers once its event loop turns, which a busy start can delay.
constexpr int kAnswerMs = 15000;
const QString kCannotOpen = QStringLiteral("This link cannot be opened");
}

std::optional<AppLink> parseAppLink(const QString &text)
{
    // Scheme and host name no case; the path and the query are as they were written.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("ketra"), Qt::CaseInsensitive) != 0
        || url.host().compare(QLatin1String("anime"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString path = url.path();
    if (path != QLatin1String("/player") && path != QLatin1String("/detail"))
        return std::nullopt;
    bool ok = false;
    // A missing, non-numeric, zero or negative id rejects the link. For example, id=abc leaves ok
    // false.
    const int id = QUrlQuery(url).queryItemValue(QStringLiteral("id")).toInt(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    // The route is rebuilt in lower case, so it always matches the router's fixed strings.
    return AppLink{QStringLiteral("ketra://anime") + path, id};
}

QStringList startArguments(const QStringList &arguments)
{
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--config"))
            ++i;
        else if (!arg.startsWith(QLatin1String("--config=")))
            out.append(arg);
    }
    return out;
}

QString linkServerPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/ketra-links");
}

HandOff handOff(const QStringList &arguments, const QString &serverPath)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(kConnectMs))
        return HandOff::NoApp;
    // A compact JSON array ended by a newline, the framing readMessage waits for.
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kAnswerMs))
        return HandOff::Refused;
    // The running ketra answers once it has the arguments.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return HandOff::Refused;
    }
    // Any answer other than "ok" counts as Refused.
    return socket.readLine().trimmed() == "ok" ? HandOff::Taken : HandOff::Refused;
}

QCoro::Task<QJsonObject> fetchAnimeRecord(int id)
{
    GraphQLClient *client = GraphQLClient::instance();
    if (!client)
        co_return QJsonObject();
    // Page 1 with one item, filtered by this id and type ANIME, so the first media is the record.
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
    // Asked first: with access options set, QLocalServer binds elsewhere and renames its socket
    // over the path, which would silently take it from a running app.
    QLocalSocket probe;
    probe.connectToServer(serverPath);
    if (probe.waitForConnected(kConnectMs)) {
        qCInfo(lcApp) << "another ketra is running";
        return false;
    }
    // Checked before removeServer deletes the file, only so the log can say a leftover was
    // replaced.
    const bool stale = QFileInfo::exists(serverPath);
    // Nobody answers there: a socket file left is from a run that ended.
    QLocalServer::removeServer(serverPath);
    // Restricts connections to the same user.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    const bool ok = m_server.listen(serverPath);
    if (ok && stale)
        qCInfo(lcApp) << "replaced the socket of a run that ended";
    else if (!ok)
        qCWarning(lcApp).noquote() << "later starts cannot reach this one:" << m_server.errorString();
    return ok;
}

void AppLinks::takeConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // Each socket deletes itself when the other start disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
    }
}

void AppLinks::readMessage(QLocalSocket *socket)
{
    // Peeks one byte past the limit. A line without a newline waits while it is at most
    // kLongestMessage bytes, and is dropped once it is longer.
    const QByteArray head = socket->peek(kLongestMessage + 1);
    const qsizetype end = head.indexOf('\n');
    if (end < 0 && head.size() <= kLongestMessage)
        return;  // more to come
    if (end < 0) {
        qCWarning(lcApp) << "a message from another start passed" << kLongestMessage << "bytes; dropped";
        socket->abort();
        return;
    }
    // Consumes through the newline. A line that is not a JSON array gives no arguments, yet is
    // still answered "ok" and raises the window.
    const QByteArray line = socket->read(end + 1);
    const QJsonArray items = QJsonDocument::fromJson(line).array();
    QStringList arguments;
    for (const QJsonValue &item : items)
        arguments.append(item.toString());
    socket->write("ok\n");
    socket->flush();
    qCInfo(lcApp).noquote() << "another start handed over:" << arguments.join(u' ');
    emit handedOver(arguments);
    spawn(takeWhenReady(arguments, true));
}

void AppLinks::take(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        spawn(takeWhenReady(arguments, false));
}

QCoro::Task<> AppLinks::takeWhenReady(QStringList arguments, bool raise)
{
    // Waits for objectCreated only when no root exists yet, so early links wait for the window.
    if (m_engine->rootObjects().isEmpty())
        co_await qCoro(m_engine, &QQmlApplicationEngine::objectCreated);
    if (raise)
        raiseWindow();
    // Only the first argument is opened; the rest are ignored.
    if (!arguments.isEmpty())
        co_await open(arguments.first());
}

void AppLinks::raiseWindow()
{
    auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().value(0));
    if (!window)
        return;
    // A minimized or hidden window is restored first, since raise alone would not show it.
    if (window->visibility() == QWindow::Minimized || window->visibility() == QWindow::Hidden)
        window->showNormal();
    window->raise();
    window->requestActivate();
}

QCoro::Task<> AppLinks::open(QString text)
{
    const std::optional<AppLink> link = parseAppLink(text);
    if (!link) {
        qCWarning(lcApp).noquote() << "not a link ketra opens:" << text;
        showPrimaryToast(kCannotOpen);
        emit refused(text);
        co_return;
    }
    auto fetch = fetchAnimeRecord(link->id);
    const QJsonObject record = co_await std::move(fetch);
    if (record.isEmpty()) {
        showPrimaryToast(QStringLiteral("Not Found Media"));
        co_return;
    }
    auto *router = m_engine->singletonInstance<Router *>(qmlTypeId("Ketra", 1, 0, "Router"));
    // No Router singleton, or a push it refuses, is reported like a bad link.
    if (!router || !router->push(link->route, record)) {
        showPrimaryToast(kCannotOpen);
        emit refused(text);
        co_return;
    }
    raiseWindow();
    emit opened(link->route, record);
}
