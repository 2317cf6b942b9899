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
}

/// A DLNA media renderer on 127.0.0.1 built from the recorded exchanges: a UDP socket that
/// answers unicast M-SEARCH with the real device's several answers, an HTTP server with its
/// description, and an AVTransport endpoint that answers success, a fault, or nothing.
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

    /// Every M-SEARCH datagram received.
    [[nodiscard]] const QList<QByteArray> &searches() const { return m_searches; }
    [[nodiscard]] int descriptionFetches() const { return m_descriptionFetches; }
    [[nodiscard]] const QList<SoapRequest> &soapRequests() const { return m_soapRequests; }

private:
    void answerSearches();
    void handleHttp(const class QHttpServerRequest &request, QHttpServerResponder &&responder);
    void answerSoap(const QByteArray &soapAction, QHttpServerResponder &&responder);

    Options m_options;
    QUdpSocket m_udp;
    QHttpServer m_http;
    quint16 m_httpPort = 0;
    QList<QByteArray> m_searches;
    int m_descriptionFetches = 0;
    QList<SoapRequest> m_soapRequests;
    /// Requests left unanswered in Silent mode.
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
};
