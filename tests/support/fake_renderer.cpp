/*
 * Plays a DLNA media renderer on localhost from recorded samples. A UDP socket answers M-SEARCH
 * datagrams with recorded SSDP replies whose location is rewritten to this renderer, and an HTTP
 * server serves the recorded description and answers every POST as a SOAP call. Each call is
 * logged in m_soapRequests and answered by the mode in Options; in success mode successBody keeps
 * a small transport state (URI, state, position, wedged, playable) that later polls report.
 * DlnaSamples cuts the fixture files into request and answer at the recorder's "<<< RESPONSE"
 * marker.
 */
#include "support/fake_renderer.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include "cast/stream_choice.h"
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
// The location in the recorded SSDP answers; answerSearches swaps it for this renderer's
// description URL.
const QByteArray kRecordedLocation = "http://10.213.0.1:49494/description.xml";

QByteArray readSample(const QString &file)
{
    // A missing sample ends the whole run through qFatal instead of returning empty bytes.
    QFile f(QStringLiteral(KETRA_SOURCE_DIR "/tests/fixtures/dlna/") + file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing DLNA sample %s", qPrintable(file));
    return f.readAll();
}

// The message after the recorder's marker line ("<<< UDP from ...", "<<< RESPONSE").
QByteArray afterMarker(const QByteArray &text, qsizetype from = 0)
{
    // With no newline the index is -1, so the whole text is returned.
    return text.mid(text.indexOf('\n', from) + 1);
}

QByteArray bodyOf(const QByteArray &message)
{
    const qsizetype split = message.indexOf("\r\n\r\n");
    const QByteArray head = message.left(split).toLower();
    QByteArray body = message.mid(split + 4);
    const qsizetype at = head.indexOf("content-length:");
    // A Content-Length header cuts the body to that many bytes, dropping anything recorded after
    // it; the 15 skipped characters are "content-length:", and the head was lowered so the name
    // matches in any case.
    if (at >= 0)
        body.truncate(head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt());
    return body;
}

QByteArray headerOf(const QByteArray &datagram, const QByteArray &name)
{
    // Only the line is lowered, so name must be given in lower case; trimmed() also drops the '\r'
    // of a CRLF line, and the result is empty when no line matches.
    for (const QByteArray &line : datagram.split('\n')) {
        if (line.toLower().startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

// libupnp answers a search only when HOST is the SSDP group and MAN is "ssdp:discover".
bool isStandardSearch(const QByteArray &datagram)
{
    // Uppercasing lets "[ff02::c]:1900" match too, and MAN must carry its quotes.
    const QByteArray host = headerOf(datagram, "host").toUpper();
    return (host == "239.255.255.250:1900" || host == "[FF02::C]:1900")
           && headerOf(datagram, "man") == "\"ssdp:discover\"";
}

// `body` with the text of the element `name` replaced by `text` (escaped).
QByteArray withElement(QByteArray body, const QString &name, const QString &text)
{
    // Matches only an element with no attributes or children, and replaces every such occurrence.
    const QRegularExpression element(QStringLiteral("<%1>[^<]*</%1>").arg(name));
    return QString::fromUtf8(body)
        .replace(element, QStringLiteral("<%1>%2</%1>").arg(name, text.toHtmlEscaped()))
        .toUtf8();
}

QString upnpTime(qint64 seconds)
{
    // Hours are unpadded, minutes and seconds two digits: 3725 gives "1:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

qint64 secondsOf(const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    // Anything but three parts gives 0, and a fractional seconds part such as "05.000" fails
    // toLongLong and counts as 0.
    return parts.size() == 3 ? parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong() : 0;
}

// The recorded answer of each action that succeeds.
const QHash<QString, QString> &answerFiles()
{
    // Actions not listed here are answered with the Play sample.
    static const QHash<QString, QString> files{
        {QStringLiteral("Stop"), QStringLiteral("11-Stop.txt")},
        {QStringLiteral("SetAVTransportURI"), QStringLiteral("12-SetAVTransportURI.txt")},
        {QStringLiteral("Play"), QStringLiteral("13-Play.txt")},
        {QStringLiteral("GetMediaInfo"), QStringLiteral("14-GetMediaInfo.txt")},
        {QStringLiteral("GetTransportInfo"), QStringLiteral("15-GetTransportInfo.txt")},
        {QStringLiteral("GetProtocolInfo"), QStringLiteral("21-GetProtocolInfo.txt")},
        {QStringLiteral("GetPositionInfo"), QStringLiteral("22-GetPositionInfo-playing.txt")},
        {QStringLiteral("Pause"), QStringLiteral("23-Pause.txt")},
        {QStringLiteral("Seek"), QStringLiteral("24-Seek.txt")},
    };
    return files;
}
}

QString DlnaSamples::elementText(const QByteArray &xml, const QString &name)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText();
    }
    return {};
}

QString DlnaSamples::actionOf(const QByteArray &soapAction)
{
    // Keeps what follows '#' and drops the quotes, so a header "\"service#Play\"" gives "Play";
    // without '#', indexOf gives -1 and the whole value is kept.
    return QString::fromUtf8(soapAction.mid(soapAction.indexOf('#') + 1)).remove(u'"');
}

QString DlnaSamples::recordedSink()
{
    return elementText(answerBody(QStringLiteral("21-GetProtocolInfo.txt")), QStringLiteral("Sink"));
}

QByteArray DlnaSamples::datagram(const QString &file)
{
    return afterMarker(readSample(file));
}

QByteArray DlnaSamples::requestBody(const QString &file)
{
    const QByteArray text = readSample(file);
    // The request is the text before "<<< RESPONSE", less the marker line above it.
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
    // Both sockets bind port 0 on loopback so the system picks free ports, which searchTarget and
    // baseAddress report.
    m_udp.bind(QHostAddress::LocalHost, 0);
    QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] { answerSearches(); });
    // No routes are added, so every request reaches handleHttp through the missing handler.
    m_http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handleHttp(request, std::move(responder));
    });
    m_httpPort = m_http.listen(QHostAddress::LocalHost, 0);
}

FakeRenderer::~FakeRenderer() = default;

QString FakeRenderer::sink() const
{
    if (!m_options.strict)
        return m_options.sink;
    // Strict mode drops every entry naming mpegurl or dash+xml, both from what GetProtocolInfo
    // reports and from what fetchMedia will accept.
    QStringList entries = sinkProtocols(m_options.sink);
    entries.removeIf([](const QString &entry) {
        const QString lower = entry.toLower();
        return lower.contains(QLatin1String("mpegurl")) || lower.contains(QLatin1String("dash+xml"));
    });
    return entries.join(u',');
}

// Reads the answer's head and first bytes, then lets the address go, as a renderer probing
// what it was given.
void FakeRenderer::fetchMedia(const QString &uri)
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    // Playability is cleared first and set only by a fetch whose URI is still m_uri, so a late
    // reply for an older URI cannot mark the new one playable.
    m_playable = false;
    // The lambda holds an index, not a reference, since appending to m_fetches can move its
    // elements.
    const qsizetype index = m_fetches.size();
    m_fetches.append(MediaFetch{QUrl(uri), 0, {}, {}});
    QNetworkReply *reply = m_network->get(QNetworkRequest(QUrl(uri)));
    const auto settle = [this, reply, index, uri] {
        MediaFetch &fetch = m_fetches[index];
        fetch.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        fetch.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        fetch.firstBytes += reply->readAll();
        // A 206 reply of a type the sink lists, with some bytes read, makes the current URI
        // playable; a 404 or an unlisted type does not.
        const bool ok = fetch.status == 200 || fetch.status == 206;
        const bool listed = sinkMatch(sinkProtocols(sink()), QString::fromLatin1(fetch.contentType)).has_value();
        if (uri == m_uri)
            m_playable = ok && listed && !fetch.firstBytes.isEmpty();
        // After the first bytes arrive, or the reply ends, the connections are dropped and an
        // unfinished download is aborted, so only the head and first chunk are read.
        if (!fetch.firstBytes.isEmpty() || reply->isFinished()) {
            reply->disconnect();
            if (!reply->isFinished())
                reply->abort();
            reply->deleteLater();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, settle);
    QObject::connect(reply, &QNetworkReply::finished, reply, settle);
}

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
    // Each replace swaps one recorded element for the option's value and matches the recorded text
    // exactly; the friendly name is escaped since it goes into XML.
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
        // Every M-SEARCH is logged in m_searches, including nonstandard ones that get no answer.
        if (!request.data().startsWith("M-SEARCH"))
            continue;
        m_searches.append(request.data());
        if (!isStandardSearch(request.data()))
            continue;
        QStringList answers;
        const QByteArray st = headerOf(request.data(), "st");
        // ssdp:all gets the six recorded answers 02 to 07, the configured device type gets answer
        // 09, and any other ST gets none.
        if (st == "ssdp:all") {
            for (int i = 2; i <= 7; ++i)
                answers.append(QStringLiteral("%1-ssdp-answer.txt").arg(i, 2, 10, QLatin1Char('0')));
        } else if (st == m_options.deviceType.toUtf8()) {
            answers.append(QStringLiteral("09-ssdp-answer.txt"));
        }
        for (const QString &file : answers) {
            QByteArray answer = DlnaSamples::datagram(file);
            answer.replace(kRecordedLocation, location().toEncoded());
            // Answers go unicast to the searcher's own address and port.
            m_udp.writeDatagram(answer, request.senderAddress(), static_cast<quint16>(request.senderPort()));
        }
    }
}

void FakeRenderer::handleHttp(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString path = request.url().path();
    // Only a GET of the description path serves the description, counted in m_descriptionFetches;
    // every POST is a SOAP call whatever its path, and anything else gets an empty 404.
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
        // The call is logged before it is answered, so silent and faulting calls also show in
        // actions() and requestsOf.
        m_soapRequests.append(SoapRequest{path, action, contentType, request.body()});
        answerSoap(m_soapRequests.last(), std::move(responder));
        return;
    }
    responder.writeStatusLine(QHttpServerResponder::StatusCode::NotFound);
    responder.writeHeader("Content-Length", "0");
    responder.writeBody({});
}

QStringList FakeRenderer::actions() const
{
    QStringList out;
    for (const SoapRequest &request : m_soapRequests)
        out.append(DlnaSamples::actionOf(request.soapAction));
    return out;
}

QList<FakeRenderer::SoapRequest> FakeRenderer::requestsOf(const QString &action) const
{
    QList<SoapRequest> out;
    const QStringList names = actions();
    // actions() lists the logged requests in the same order, so index i names m_soapRequests[i].
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == action)
            out.append(m_soapRequests.at(i));
    }
    return out;
}

QByteArray FakeRenderer::successBody(const QString &action, const QByteArray &requestBody)
{
    QByteArray body = DlnaSamples::answerBody(answerFiles().value(action, QStringLiteral("13-Play.txt")));
    if (action == QLatin1String("SetAVTransportURI")) {
        // In strict mode the new URI is fetched as a device would, and only a good fetch lets
        // playback advance.
        m_uri = DlnaSamples::elementText(requestBody, QStringLiteral("CurrentURI"));
        if (m_options.strict)
            fetchMedia(m_uri);
        // As the recorded device: a new address while playing is taken but never starts.
        m_wedged = m_state == QLatin1String("PLAYING");
        if (!m_wedged)
            m_state = QStringLiteral("STOPPED");
        // Position resets either way, so a wedged renderer reports PLAYING at 0:00:00 with the new
        // URI and does not advance while wedged; Stop clears the wedge.
        m_position = 0;
    } else if (action == QLatin1String("Play")) {
        m_state = QStringLiteral("PLAYING");
    } else if (action == QLatin1String("Pause")) {
        m_state = QStringLiteral("PAUSED_PLAYBACK");
    } else if (action == QLatin1String("Stop")) {
        m_state = QStringLiteral("STOPPED");
        m_position = 0;
        m_wedged = false;
    } else if (action == QLatin1String("Seek")) {
        // A Target not in h:mm:ss form seeks to 0.
        m_position = secondsOf(DlnaSamples::elementText(requestBody, QStringLiteral("Target")));
    } else if (action == QLatin1String("GetTransportInfo")) {
        // With endsAt set, the first transport poll at or past it reports STOPPED; endsAt 10 stops
        // once the position reaches 10.
        if (m_options.endsAt > 0 && m_state == QLatin1String("PLAYING") && m_position >= m_options.endsAt)
            m_state = QStringLiteral("STOPPED");
        body = withElement(body, QStringLiteral("CurrentTransportState"), m_state);
    } else if (action == QLatin1String("GetPositionInfo")) {
        body = withElement(body, QStringLiteral("RelTime"), upnpTime(m_position));
        body = withElement(body, QStringLiteral("TrackURI"), m_uri);
        // The position moves one second per GetPositionInfo poll, not with time, and the RelTime
        // just sent is the value before this poll's step.
        if (m_options.advancing && !m_wedged && m_state == QLatin1String("PLAYING") && m_playable)
            ++m_position;
    } else if (action == QLatin1String("GetProtocolInfo")) {
        body = withElement(body, QStringLiteral("Sink"), sink());
    }
    return body;
}

void FakeRenderer::answerSoap(const SoapRequest &request, QHttpServerResponder &&responder)
{
    using Status = QHttpServerResponder::StatusCode;
    const QString action = DlnaSamples::actionOf(request.soapAction);
    QByteArray body;
    Status status = Status::Ok;
    QByteArray type = "text/xml; charset=\"utf-8\"";
    // An action in faultActions faults whatever the general mode.
    const Soap mode = m_options.faultActions.contains(action) ? Soap::Fault : m_options.soap;
    switch (mode) {
    case Soap::Silent:
        // The responder is kept in m_held and never written, so the call gets no answer while the
        // renderer lives.
        m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        return;
    case Soap::Success:
        body = successBody(action, request.body);
        break;
    case Soap::Fault:
        body = DlnaSamples::answerBody(QStringLiteral("17-fault-missing-arg.txt"));
        status = Status::InternalServerError;
        break;
    case Soap::BadRequest:
        body = DlnaSamples::answerBody(QStringLiteral("19-fault-malformed-xml-400.txt"));
        status = Status::BadRequest;
        type = "text/html";
        break;
    }
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);
}
