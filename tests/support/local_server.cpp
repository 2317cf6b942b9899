#include "support/local_server.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

QByteArray LocalServer::Seen::header(const QByteArray &name) const
{
    // Names compare case-insensitively, so "content-type" finds "Content-Type"; the first match
    // wins, and a missing header gives an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {
// Lets pending events run, then sends a request of the test's own to `url` and waits until
// `logged` sees it in the server's log.
void sendMark(const QString &url, const std::function<bool()> &logged)
{
    // Running pending events first lets requests the app has already queued go out ahead of the
    // marker. The reply's content is never read, only kept until the wait ends.
    QCoreApplication::processEvents();
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    if (!TestEnv::waitFor(logged))
        qFatal("the server never logged the test's marker %s", qPrintable(url));
}
}

LocalServer::LocalServer()
{
    // A request that matches no route comes here; it is recorded before the answer is chosen, so a
    // path with no canned answer still shows in seen() along with its 404.
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        Seen seen{request.url().path(QUrl::FullyEncoded), request.url().query(QUrl::FullyEncoded), request.headers(),
                  request.body()};
        m_seen.append(seen);
        CannedAnswer answer{404, "text/plain", "Not Found"};
        // The lookup uses the decoded path while Seen keeps the fully encoded one, so a request
        // for "/a%20b" is recorded as such but matched against the key "/a b".
        if (auto it = m_answers.find(request.url().path()); it != m_answers.end())
            answer = (*it)(seen);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
        if (!answer.contentType.isEmpty())
            responder.writeHeader("Content-Type", answer.contentType);
        // Content-Length is written even for an empty body, so each answer has a definite end.
        responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
        responder.writeBody(answer.body);
    });
    // Port 0 lets the system choose a free port; url() builds on the one listen returns.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
}

void LocalServer::answer(const QString &path, CannedAnswer answer)
{
    // Inserting again for the same path replaces the earlier answer or handler.
    m_answers.insert(path, [answer](const Seen &) { return answer; });
}

void LocalServer::answer(const QString &path, std::function<CannedAnswer(const Seen &)> handler)
{
    m_answers.insert(path, std::move(handler));
}

QList<LocalServer::Seen> LocalServer::seenBeforeMark()
{
    // A fresh number per call keeps an older marker still in m_seen from matching; with m_marks at
    // 2 this sends "/test-mark/3".
    const QString mark = QStringLiteral("/test-mark/%1").arg(++m_marks);
    qsizetype at = -1;
    sendMark(url(mark), [&] {
        for (qsizetype i = 0; i < m_seen.size() && at < 0; ++i) {
            if (m_seen.at(i).path == mark)
                at = i;
        }
        return at >= 0;
    });
    // The marker and anything after it are left out here, but m_seen still holds them.
    return m_seen.mid(0, at);
}

QString LocalServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

ServicesProcess::ServicesProcess(const QString &dataDir)
{
    m_logPath = m_dir.filePath(QStringLiteral("requests.jsonl"));
    // An empty dataDir falls back to the demo media directory built into the test.
    const QString data = dataDir.isEmpty() ? QStringLiteral(KETRA_DEMO_MEDIA_DIR) : dataDir;
    m_process.setProgram(QStringLiteral(KETRA_SERVICES_BIN));
    m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data,
                            QStringLiteral("--log"), m_logPath});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    // If the binary never starts, m_baseUrl stays empty and isRunning() is false.
    if (!m_process.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(30000);
    QByteArray out;
    // Reads stdout in 200 ms steps until a whole line has arrived or 30 s have passed.
    while (!deadline.hasExpired() && !out.contains('\n')) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    const QByteArray prefix = "listening on ";
    const qsizetype at = out.indexOf(prefix);
    // Keeps the text after the prefix up to the end of its line, trimmed; without the prefix the
    // address stays empty.
    if (at >= 0)
        m_baseUrl = QString::fromUtf8(out.mid(at + prefix.size()).split('\n').first().trimmed());
}

ServicesProcess::~ServicesProcess()
{
    // Asks for an orderly end first and kills after 5 s; the body finishes before m_dir and the
    // log in it are removed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QList<QJsonObject> ServicesProcess::requests() const
{
    QList<QJsonObject> out;
    QFile file(m_logPath);
    // A log that is missing or can't be opened gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

QList<QJsonObject> ServicesProcess::requestsTo(const QString &prefix) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &request : requests()) {
        if (request.value(QStringLiteral("path")).toString().startsWith(prefix))
            out.append(request);
    }
    return out;
}

QList<QJsonObject> ServicesProcess::requestsBeforeMark(const QString &prefix)
{
    const QString mark = QStringLiteral("/test-mark/%1").arg(++m_marks);
    QList<QJsonObject> before;
    // The log is reread on each poll, and the cut falls at the first entry whose path equals this
    // marker.
    sendMark(m_baseUrl + mark, [&] {
        const QList<QJsonObject> logged = requests();
        for (qsizetype i = 0; i < logged.size(); ++i) {
            if (logged.at(i).value(QStringLiteral("path")).toString() == mark) {
                before = logged.mid(0, i);
                return true;
            }
        }
        return false;
    });
    QList<QJsonObject> out;
    for (const QJsonObject &request : before) {
        if (request.value(QStringLiteral("path")).toString().startsWith(prefix))
            out.append(request);
    }
    return out;
}

void ServicesProcess::clearLog()
{
    QFile file(m_logPath);
    // Opening with Truncate empties the log; nothing is written to it here.
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}
