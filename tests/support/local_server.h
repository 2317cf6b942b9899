#pragma once
#include <QByteArray>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>

/// A canned answer of the in-test server.
struct CannedAnswer {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

/// An HTTP server inside the test, on 127.0.0.1, that answers each path with a canned answer
/// and remembers the requests it saw.
class LocalServer
{
public:
    struct Seen {
        QString path;
        QString query;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        [[nodiscard]] QByteArray header(const QByteArray &name) const;
    };

    LocalServer();
    void answer(const QString &path, CannedAnswer answer);
    void answer(const QString &path, std::function<CannedAnswer(const Seen &)> handler);
    [[nodiscard]] QString url(const QString &path = {}) const;
    [[nodiscard]] const QList<Seen> &seen() const { return m_seen; }
    /// The requests seen before now, without waiting a fixed time (see ServicesProcess::requestsBeforeMark).
    [[nodiscard]] QList<Seen> seenBeforeMark();
    void clearSeen() { m_seen.clear(); }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, std::function<CannedAnswer(const Seen &)>> m_answers;
    QList<Seen> m_seen;
    int m_marks = 0;
};

/// The ketra-services binary started for a test, with its own request log.
class ServicesProcess
{
public:
    /// Starts it on a free port of 127.0.0.1 with the demo media directory (or `dataDir`).
    explicit ServicesProcess(const QString &dataDir = {});
    ~ServicesProcess();
    [[nodiscard]] bool isRunning() const { return !m_baseUrl.isEmpty(); }
    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }
    /// Every logged request so far.
    [[nodiscard]] QList<QJsonObject> requests() const;
    /// Logged requests whose path starts with `prefix`.
    [[nodiscard]] QList<QJsonObject> requestsTo(const QString &prefix) const;
    /// Requests to `prefix` that the app sent before now, without waiting a fixed time: the test
    /// sends a marker request of its own after letting pending events run, and waits until the
    /// request count shows the marker; what the app sent earlier is logged before it.
    [[nodiscard]] QList<QJsonObject> requestsBeforeMark(const QString &prefix);
    void clearLog();

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_logPath;
    QString m_baseUrl;
    int m_marks = 0;
};
