#pragma once
#include "cast/bounded_pipe.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QTcpSocket;

/// A stream being made for one GET: the pipe it fills and what must live while it does.
struct RelayStream {
    std::shared_ptr<BoundedPipe> pipe;
    std::shared_ptr<void> job;
};

/// What one cast offers the renderer.
struct RelayOffer {
    /// A local file served as it is (ranges, HEAD); empty for a stream made on demand.
    QString filePath;
    /// The Content-Type of the media.
    QByteArray mime;
    /// Starts making the stream's bytes, off the GUI thread, for one GET. Used when `filePath`
    /// is empty.
    std::function<RelayStream()> startStream;
    /// A side-car subtitle in SRT; none when empty.
    QByteArray subtitleSrt;
};

/// The small HTTP server a cast's renderer fetches from. It listens on one interface address
/// only, answers only the current offer's unguessable paths, only to the renderer's address and
/// only while the offer stands; anything else gets 404 and one log line.
class CastRelay : public QAbstractHttpServer
{
    Q_OBJECT
public:
    /// Listens on `bindAddress` (never "any") at `port` (0: any free port) for `renderer`.
    CastRelay(const QHostAddress &bindAddress, quint16 port, const QHostAddress &renderer, QObject *parent = nullptr);
    ~CastRelay() override;

    /// The relay for a device at `location`: bound to the interface that reaches it, on the port
    /// of the setting "castRelayPort"; nothing (and one log line) when it cannot listen.
    [[nodiscard]] static std::unique_ptr<CastRelay> forDevice(const QUrl &location);

    [[nodiscard]] bool isListening() const { return m_port != 0; }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QHostAddress bindAddress() const { return m_bind; }

    /// Puts up `offer` in place of the one before (whose transfers end); answers the media's URL.
    /// `extension` ends the path ("mkv", "ts") for renderers that look at it.
    QUrl offer(RelayOffer offer, const QString &extension);
    /// The side-car subtitle's URL of the current offer; empty when it has none.
    [[nodiscard]] QUrl subtitleUrl() const;
    /// Takes the offer down and ends its transfers.
    void withdraw();

    /// GET requests answered since the relay started (a benchmark waits for the first).
    [[nodiscard]] int mediaRequests() const { return m_mediaRequests; }

Q_SIGNALS:
    /// The renderer asked for the media (HEAD or GET).
    void mediaRequested();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void refuse(const QHttpServerRequest &request, QTcpSocket *socket, const char *why);
    void serveFile(const QHttpServerRequest &request, QTcpSocket *socket);
    void serveStream(const QHttpServerRequest &request, QTcpSocket *socket);
    void serveSubtitle(const QHttpServerRequest &request, QTcpSocket *socket);
    void keepTransfer(QTcpSocket *socket);
    /// The header naming the side-car subtitle; none without one.
    [[nodiscard]] QList<std::pair<QByteArray, QByteArray>> captionHeader() const;
    [[nodiscard]] QString pathOf(const QString &name) const;

    QHostAddress m_bind;
    QHostAddress m_renderer;
    quint16 m_port = 0;
    RelayOffer m_offer;
    QString m_token;
    QString m_mediaName;
    int m_mediaRequests = 0;
    QList<QPointer<QTcpSocket>> m_transfers;
};
