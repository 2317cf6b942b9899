#pragma once
#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QString>
#include <QUdpSocket>
#include <QUrl>
#include <memory>
#include <vector>

class QHttpServerResponder;

/// The exchanges recorded from a real renderer (tests/fixtures/dlna).
namespace DlnaSamples {
/// The datagram of a recorded UDP exchange.
[[nodiscard]] QByteArray datagram(const QString &file);
/// The body of the recorded request or answer, as long as its Content-Length says.
[[nodiscard]] QByteArray requestBody(const QString &file);
[[nodiscard]] QByteArray answerBody(const QString &file);
/// The text of the first element `name` of an XML document; empty when there is none.
[[nodiscard]] QString elementText(const QByteArray &xml, const QString &name);
/// The action a SOAPACTION header names ("Play" of "\"urn:...:AVTransport:1#Play\"").
[[nodiscard]] QString actionOf(const QByteArray &soapAction);
/// The Sink list the recorded device answered to GetProtocolInfo.
[[nodiscard]] QString recordedSink();
}

/// A DLNA media renderer on 127.0.0.1 built from the recorded exchanges: a UDP socket that
/// answers unicast M-SEARCH with the real device's several answers (as strict as libupnp: a
/// search without the standard HOST and MAN is ignored), an HTTP server with its description,
/// a ConnectionManager with a Sink list, and an AVTransport endpoint that keeps a transport
/// state and position and answers success, a fault, or nothing. Like the recorded device, it
/// never starts an address set while it was playing until it is stopped.
class FakeRenderer
{
public:
    enum class Soap { Success, Fault, BadRequest, Silent };

    struct Options {
        QString deviceType = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1");
        QString friendlyName = QStringLiteral("DLNA Peer");
        /// The description names URLBase; without it relative URLs resolve against LOCATION.
        bool withUrlBase = true;
        QString descriptionPath = QStringLiteral("/description.xml");
        /// The AVTransport control URL as the description writes it.
        QString controlUrl = QStringLiteral("/upnp/control/rendertransport1");
        Soap soap = Soap::Success;
        /// Actions (as "Pause", "GetPositionInfo", ...) answered with the recorded fault whatever `soap` says.
        QStringList faultActions;
        /// The Sink list GetProtocolInfo answers; the recorded device's by default.
        QString sink = DlnaSamples::recordedSink();
        /// Each GetPositionInfo while PLAYING moves the position on by a second.
        bool advancing = true;
        /// As a real renderer: it fetches the address it is given and plays (its position
        /// moves) only when the answer's Content-Type is one its Sink list names; its Sink list
        /// names no manifest (HLS, DASH).
        bool strict = false;
        /// Playing reaches the end at this position (seconds) and stops by itself; 0: never.
        qint64 endsAt = 0;
    };

    /// One fetch of a media address by a strict renderer.
    struct MediaFetch {
        QUrl url;
        int status = 0;
        QByteArray contentType;
        QByteArray firstBytes;
    };

    struct SoapRequest {
        QString path;
        QByteArray soapAction;
        QByteArray contentType;
        QByteArray body;
    };

    explicit FakeRenderer(Options options);
    FakeRenderer();
    ~FakeRenderer();

    /// The entry of "dlnaSearchTargets" that reaches this renderer ("127.0.0.1:port").
    [[nodiscard]] QString searchTarget() const;
    /// The base address the control point keys this device by.
    [[nodiscard]] QString baseAddress() const;
    [[nodiscard]] QUrl location() const;
    [[nodiscard]] QByteArray description() const;
    void setSoap(Soap soap) { m_options.soap = soap; }
    void setFaultActions(const QStringList &actions) { m_options.faultActions = actions; }
    void setAdvancing(bool advancing) { m_options.advancing = advancing; }

    /// The transport as the actions left it.
    [[nodiscard]] QString transportState() const { return m_state; }
    [[nodiscard]] qint64 positionSeconds() const { return m_position; }
    [[nodiscard]] QString currentUri() const { return m_uri; }
    /// The actions received, by name ("SetAVTransportURI", "GetPositionInfo", ...), in order.
    [[nodiscard]] QStringList actions() const;
    /// The requests of one action, in order.
    [[nodiscard]] QList<SoapRequest> requestsOf(const QString &action) const;

    /// The media fetches of a strict renderer, in order; one per address it was given.
    [[nodiscard]] const QList<MediaFetch> &mediaFetches() const { return m_fetches; }
    /// The address being played is one it can play (strict: its fetch answered a listed type).
    [[nodiscard]] bool playable() const { return m_playable; }
    /// The Sink list it answers.
    [[nodiscard]] QString sink() const;

    /// Every M-SEARCH datagram received.
    [[nodiscard]] const QList<QByteArray> &searches() const { return m_searches; }
    [[nodiscard]] int descriptionFetches() const { return m_descriptionFetches; }
    [[nodiscard]] const QList<SoapRequest> &soapRequests() const { return m_soapRequests; }

private:
    void answerSearches();
    void handleHttp(const class QHttpServerRequest &request, QHttpServerResponder &&responder);
    void answerSoap(const SoapRequest &request, QHttpServerResponder &&responder);
    void fetchMedia(const QString &uri);
    [[nodiscard]] QByteArray successBody(const QString &action, const QByteArray &requestBody);

    Options m_options;
    QUdpSocket m_udp;
    QHttpServer m_http;
    quint16 m_httpPort = 0;
    QList<QByteArray> m_searches;
    int m_descriptionFetches = 0;
    QList<SoapRequest> m_soapRequests;
    QString m_state = QStringLiteral("NO_MEDIA_PRESENT");
    qint64 m_position = 0;
    QString m_uri;
    bool m_wedged = false;  ///< given a new address while playing, without a Stop between
    bool m_playable = true;
    QList<MediaFetch> m_fetches;
    std::unique_ptr<class QNetworkAccessManager> m_network;
    /// Requests left unanswered in Silent mode.
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
};
