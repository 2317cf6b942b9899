#include "support/fake_renderer.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkDatagram>

namespace {
const QByteArray kRecordedLocation = "http://10.213.0.1:49494/description.xml";

QByteArray readSample(const QString &file)
{
    QFile f(QStringLiteral(KETRA_SOURCE_DIR "/tests/fixtures/dlna/") + file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing DLNA sample %s", qPrintable(file));
    return f.readAll();
}

// The message after the recorder's marker line ("<<< UDP from ...", "<<< RESPONSE").
QByteArray afterMarker(const QByteArray &text, qsizetype from = 0)
{
    return text.mid(text.indexOf('\n', from) + 1);
}

QByteArray bodyOf(const QByteArray &message)
{
    const qsizetype split = message.indexOf("\r\n\r\n");
    const QByteArray head = message.left(split).toLower();
    QByteArray body = message.mid(split + 4);
    const qsizetype at = head.indexOf("content-length:");
    if (at >= 0)
        body.truncate(head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt());
    return body;
}

QByteArray stOf(const QByteArray &datagram)
{
    for (const QByteArray &line : datagram.split('\n')) {
        if (line.toLower().startsWith("st:"))
            return line.mid(3).trimmed();
    }
    return {};
}
}

QByteArray DlnaSamples::datagram(const QString &file)
{
    return afterMarker(readSample(file));
}

QByteArray DlnaSamples::requestBody(const QString &file)
{
    const QByteArray text = readSample(file);
    return bodyOf(afterMarker(text.left(text.indexOf("<<< RESPONSE"))));
}

QByteArray DlnaSamples::answerBody(const QString &file)
{
    const QByteArray text = readSample(file);
    return bodyOf(afterMarker(text, text.indexOf("<<< RESPONSE")));
}

FakeRenderer::FakeRenderer()
    : FakeRenderer(Options{})
{
}

FakeRenderer::FakeRenderer(Options options)
    : m_options(std::move(options))
{
    m_udp.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] { answerSearches(); });
    m_http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handleHttp(request, std::move(responder));
    });
    m_httpPort = m_http.listen(QHostAddress::LocalHost, 0);
}

FakeRenderer::~FakeRenderer() = default;

QString FakeRenderer::searchTarget() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_udp.localPort());
}

QString FakeRenderer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort);
}

QUrl FakeRenderer::location() const
{
    return QUrl(baseAddress() + m_options.descriptionPath);
}

QByteArray FakeRenderer::description() const
{
    QByteArray xml = DlnaSamples::answerBody(QStringLiteral("10-description.txt"));
    xml.replace("<deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>",
                "<deviceType>" + m_options.deviceType.toUtf8() + "</deviceType>");
    xml.replace("<friendlyName>DLNA Peer</friendlyName>",
                "<friendlyName>" + m_options.friendlyName.toHtmlEscaped().toUtf8() + "</friendlyName>");
    xml.replace("<controlURL>/upnp/control/rendertransport1</controlURL>",
                "<controlURL>" + m_options.controlUrl.toUtf8() + "</controlURL>");
    const QByteArray recordedBase = "<URLBase>http://10.213.0.1:49494/</URLBase>\r\n";
    xml.replace(recordedBase, m_options.withUrlBase ? "<URLBase>" + baseAddress().toUtf8() + "/</URLBase>\r\n" : "");
    return xml;
}

void FakeRenderer::answerSearches()
{
    while (m_udp.hasPendingDatagrams()) {
        const QNetworkDatagram request = m_udp.receiveDatagram();
        if (!request.data().startsWith("M-SEARCH"))
            continue;
        m_searches.append(request.data());
        QStringList answers;
        const QByteArray st = stOf(request.data());
        if (st == "ssdp:all") {
            for (int i = 2; i <= 7; ++i)
                answers.append(QStringLiteral("%1-ssdp-answer.txt").arg(i, 2, 10, QLatin1Char('0')));
        } else if (st == m_options.deviceType.toUtf8()) {
            answers.append(QStringLiteral("09-ssdp-answer.txt"));
        }
        for (const QString &file : answers) {
            QByteArray answer = DlnaSamples::datagram(file);
            answer.replace(kRecordedLocation, location().toEncoded());
            m_udp.writeDatagram(answer, request.senderAddress(), static_cast<quint16>(request.senderPort()));
        }
    }
}

void FakeRenderer::handleHttp(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString path = request.url().path();
    if (request.method() == QHttpServerRequest::Method::Get && path == m_options.descriptionPath) {
        ++m_descriptionFetches;
        const QByteArray xml = description();
        responder.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
        responder.writeHeader("Content-Type", "text/xml; charset=\"utf-8\"");
        responder.writeHeader("Content-Length", QByteArray::number(xml.size()));
        responder.writeBody(xml);
        return;
    }
    if (request.method() == QHttpServerRequest::Method::Post) {
        QByteArray action;
        QByteArray contentType;
        for (const auto &[name, value] : request.headers()) {
            if (name.compare("SOAPACTION", Qt::CaseInsensitive) == 0)
                action = value;
            else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                contentType = value;
        }
        m_soapRequests.append(SoapRequest{path, action, contentType, request.body()});
        answerSoap(action, std::move(responder));
        return;
    }
    responder.writeStatusLine(QHttpServerResponder::StatusCode::NotFound);
    responder.writeHeader("Content-Length", "0");
    responder.writeBody({});
}

void FakeRenderer::answerSoap(const QByteArray &soapAction, QHttpServerResponder &&responder)
{
    using Status = QHttpServerResponder::StatusCode;
    QString file = QStringLiteral("12-SetAVTransportURI.txt");
    Status status = Status::Ok;
    QByteArray type = "text/xml; charset=\"utf-8\"";
    switch (m_options.soap) {
    case Soap::Silent:
        m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        return;
    case Soap::Success:
        if (soapAction.contains("#Play"))
            file = QStringLiteral("13-Play.txt");
        break;
    case Soap::Fault:
        file = QStringLiteral("17-fault-missing-arg.txt");
        status = Status::InternalServerError;
        break;
    case Soap::BadRequest:
        file = QStringLiteral("19-fault-malformed-xml-400.txt");
        status = Status::BadRequest;
        type = "text/html";
        break;
    }
    const QByteArray body = DlnaSamples::answerBody(file);
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}
