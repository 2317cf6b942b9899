#pragma once
#include <QObject>
#include <QTimer>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

/// The sign-in's way back from the browser: a listener on 127.0.0.1 only, for one sign-in and
/// at most five minutes. GET "/callback" answers a small page whose script posts the address's
/// fragment (where AniList puts the token) or its query (where an authorization code comes) back to
/// "/callback"; that POST ends the listening when it carries the `state` this listener made, so
/// another page cannot sign the user in.
class LoopbackRedirect : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackRedirect(QObject *parent = nullptr);
    ~LoopbackRedirect() override;

    /// Listens on `port` of 127.0.0.1; false when the port is taken.
    bool listen(quint16 port);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] bool isListening() const { return m_server != nullptr; }
    /// The random value the authorize address sends and the callback must bring back; new per listen().
    [[nodiscard]] QString state() const { return m_state; }
    /// How long the listener waits for the browser.
    static constexpr int kTimeoutMs = 5 * 60 * 1000;
    /// The service named in failures ("AniList sign-in timed out").
    void setServiceName(const QString &name) { m_serviceName = name; }

signals:
    void tokenReceived(const QString &token);
    /// The authorization code of a code flow (PKCE), to be exchanged for tokens.
    void codeReceived(const QString &code);
    /// Listening ended without a token (timed out, or the page posted none).
    void failed(const QString &reason);

private:
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void close();

    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QString m_state;
    QString m_serviceName = QStringLiteral("AniList");
    QTimer m_timeout;
};
