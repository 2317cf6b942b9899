/*
 * Serves the current cast offer to one renderer over HTTP: a local file with byte ranges and HEAD,
 * a stream made on demand, and an optional SRT subtitle. offer issues a fresh random token that
 * prefixes every served path. withdraw clears that token and aborts the sockets kept as transfers,
 * so the previous offer's URLs answer 404. handleRequest screens each request by sender, standing
 * offer, method and path before any serve method runs. The media answers write their head straight
 * to the socket and hand the body to a BodyPump.
 */
#include "cast/cast_relay.h"
#include "cast/byte_range.h"
#include "cast/file_window.h"
#include "cast/body_pump.h"
#include "cast/relay_address.h"
#include "core/app_config.h"
#include "core/log.h"

#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace {
using Status = QHttpServerResponder::StatusCode;
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// 160 random bits: a path no one on the network can guess.
QString newToken()
{
    // Five 32-bit words from the system generator give 160 bits, printed as 40 hex characters.
    quint32 words[5];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

// A file as it is may be sought by bytes; a remux is made as it goes and may not.
QByteArray contentFeatures(bool byteSeek, const QByteArray &mime)
{
    const QByteArray profile = mime == "video/mp2t" ? "DLNA.ORG_PN=MPEG_TS_HD_NA_ISO;" : "";
    return profile + (byteSeek ? "DLNA.ORG_OP=01;DLNA.ORG_CI=0" : "DLNA.ORG_OP=00;DLNA.ORG_CI=1")
           + ";DLNA.ORG_FLAGS=01700000000000000000000000000000";
}

// The head of a media answer. Every answer closes its connection after the body: a streamed
// body has no length, and a renderer's next request never queues behind a long one.
QByteArray mediaHead(const char *status, const QByteArray &mime, bool byteSeek, const Headers &more)
{
    QByteArray head = QByteArray("HTTP/1.1 ") + status + "\r\nConnection: close\r\nContent-Type: " + mime
                      + "\r\ntransferMode.dlna.org: Streaming\r\ncontentFeatures.dlna.org: "
                      + contentFeatures(byteSeek, mime) + "\r\n";
    // Only a seekable body advertises byte ranges.
    if (byteSeek)
        head += "Accept-Ranges: bytes\r\n";
    for (const auto &[name, value] : more)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

QByteArray header(const QHttpServerRequest &request, const QByteArray &name)
{
    // Header names compare without regard to case, and the first match wins. An absent header
    // gives an empty value, which readRange treats as a request for the whole resource.
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool sameHost(const QHostAddress &a, const QHostAddress &b)
{
    // The IPv4-mapped IPv6 form of the renderer's address matches its plain IPv4 form.
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}
}

CastRelay::CastRelay(const QHostAddress &bindAddress, quint16 port, const QHostAddress &renderer, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_bind(bindAddress)
    , m_renderer(renderer)
{
    // A wildcard bind leaves m_port at 0, so isListening reports false and forDevice gives
    // nothing.
    if (bindAddress == QHostAddress::Any || bindAddress == QHostAddress::AnyIPv4 || bindAddress == QHostAddress::AnyIPv6) {
        qCWarning(lcCast).noquote() << "cast relay refuses to listen on every interface";
        return;
    }
    m_port = listen(bindAddress, port);
    if (m_port == 0)
        qCWarning(lcCast).noquote() << "cast relay cannot listen on" << bindAddress.toString() << "port" << port;
}

CastRelay::~CastRelay()
{
    withdraw();
}

std::unique_ptr<CastRelay> CastRelay::forDevice(const QUrl &location)
{
    const auto renderer = deviceAddress(location);
    const auto local = renderer ? localAddressToward(*renderer) : std::nullopt;
    if (!local) {
        qCWarning(lcCast).noquote() << "cast relay finds no interface toward" << location.host();
        return nullptr;
    }
    // The setting defaults to 0, which lets listen pick any free port.
    const auto port = static_cast<quint16>(AppConfig::number(QStringLiteral("castRelayPort"), 0));
    auto relay = std::make_unique<CastRelay>(*local, port, *renderer);
    if (!relay->isListening())
        return nullptr;
    return relay;
}

QUrl CastRelay::offer(RelayOffer offer, const QString &extension)
{
    // Withdrawing first aborts the old offer's transfers and retires its token before the new one
    // is issued.
    withdraw();
    m_offer = std::move(offer);
    m_token = newToken();
    m_mediaName = QStringLiteral("media.") + extension;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // The URL's host is the bound address, so the renderer fetches from the one interface the
    // relay listens on.
    url.setHost(m_bind.toString());
    url.setPort(m_port);
    url.setPath(pathOf(m_mediaName));
    return url;
}

QUrl CastRelay::subtitleUrl() const
{
    // Empty while no offer stands or the offer has no subtitle. captionHeader relies on this to
    // leave its header out.
    if (m_token.isEmpty() || m_offer.subtitleSrt.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_bind.toString());
    url.setPort(m_port);
    url.setPath(pathOf(QStringLiteral("subtitle.srt")));
    return url;
}

void CastRelay::withdraw()
{
    m_token.clear();
    m_offer = {};
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_transfers)) {
        if (socket)
            socket->abort();
    }
    m_transfers.clear();
}

QList<std::pair<QByteArray, QByteArray>> CastRelay::captionHeader() const
{
    const QUrl subtitle = subtitleUrl();
    if (subtitle.isEmpty())
        return {};
    return {{"CaptionInfo.sec", subtitle.toEncoded()}};
}

void CastRelay::keepTransfer(QTcpSocket *socket)
{
    // Pruning closed sockets here keeps the list from growing over many requests.
    m_transfers.removeAll(nullptr);
    m_transfers.append(socket);
}

QString CastRelay::pathOf(const QString &name) const
{
    return u'/' + m_token + u'/' + name;
}

bool CastRelay::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Checks run in this order: sender address, a standing token, GET or HEAD, then the media or
    // subtitle path. The subtitle path answers only while the offer carries SRT text. Every
    // failure gets the same 404, and only the log says why.
    if (!sameHost(request.remoteAddress(), m_renderer))
        refuse(request, socket, "another address");
    else if (m_token.isEmpty())
        refuse(request, socket, "no cast");
    else if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Head)
        refuse(request, socket, "method");
    else if (request.url().path() == pathOf(m_mediaName))
        m_offer.filePath.isEmpty() ? serveStream(request, socket) : serveFile(request, socket);
    else if (request.url().path() == pathOf(QStringLiteral("subtitle.srt")) && !m_offer.subtitleSrt.isEmpty())
        serveSubtitle(request, socket);
    else
        refuse(request, socket, "unknown path");
    // True in every case, so each request counts as answered here.
    return true;
}

void CastRelay::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    refuse(request, socket, "unknown path");
}

void CastRelay::refuse(const QHttpServerRequest &request, QTcpSocket *socket, const char *why)
{
    qCWarning(lcCast).noquote() << "cast relay refused" << request.url().path() << "from"
                                << request.remoteAddress().toString() << "(" + QString::fromLatin1(why) + ")";
    makeResponder(request, socket).write(Status::NotFound);
}

void CastRelay::serveFile(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ++m_mediaRequests;
    Q_EMIT mediaRequested();
    // A missing file reads as size 0.
    const qint64 size = QFileInfo(m_offer.filePath).size();
    // Example: 'bytes=100-' on a 1000-byte file gives 100-999, answered 206 with Content-Range
    // 'bytes 100-999/1000' and Content-Length 900.
    const RangeAsk ask = readRange(header(request, "Range"), size);
    if (ask.kind == RangeAsk::Kind::Unsatisfiable) {
        makeResponder(request, socket)
            .write({{"Content-Range", "bytes */" + QByteArray::number(size)}}, Status::RequestRangeNotSatisfiable);
        return;
    }
    const bool part = ask.kind == RangeAsk::Kind::Part;
    // For size 0 the whole range is 0 to -1, so Content-Length is forced to 0 and the file is
    // never opened.
    const ByteRange range = part ? ask.range : ByteRange{0, size - 1};
    auto window = std::make_unique<FileWindow>(m_offer.filePath, range);
    if (size > 0 && !window->open(QIODevice::ReadOnly)) {
        qCWarning(lcCast).noquote() << "cast relay cannot read" << m_offer.filePath;
        makeResponder(request, socket).write(Status::NotFound);
        return;
    }
    Headers more = captionHeader();
    more.append({"Content-Length", QByteArray::number(size == 0 ? 0 : range.length())});
    if (part) {
        more.append({"Content-Range", "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.last)
                                          + '/' + QByteArray::number(size)});
    }
    // The head goes straight onto the socket rather than through a responder, so the pump can
    // follow it with the raw body.
    socket->write(mediaHead(part ? "206 Partial Content" : "200 OK", m_offer.mime, true, more));
    // HEAD and an empty file end after the head, the socket closing as the Connection header
    // promised.
    if (request.method() == QHttpServerRequest::Method::Head || size == 0) {
        socket->disconnectFromHost();
        return;
    }
    // The socket is kept so that withdraw can abort it. The pump itself is not held here.
    keepTransfer(socket);
    new BodyPump(std::unique_ptr<QIODevice>(window.release()), socket);
}

void CastRelay::serveStream(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ++m_mediaRequests;
    Q_EMIT mediaRequested();
    // A made stream has no length and no byte seeking, so neither Content-Length nor Content-Range
    // is sent.
    socket->write(mediaHead("200 OK", m_offer.mime, false, captionHeader()));
    if (request.method() == QHttpServerRequest::Method::Head) {
        socket->disconnectFromHost();
        return;
    }
    keepTransfer(socket);
    // Each GET starts its own stream through startStream, while HEAD never starts one.
    new BodyPump(m_offer.startStream(), socket);
}

void CastRelay::serveSubtitle(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // HEAD gets the full Content-Length but an empty body.
    const QByteArray body = request.method() == QHttpServerRequest::Method::Head ? QByteArray() : m_offer.subtitleSrt;
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(Status::Ok);
    responder.writeHeader("Content-Type", "application/x-subrip; charset=utf-8");
    responder.writeHeader("Content-Length", QByteArray::number(m_offer.subtitleSrt.size()));
    responder.writeBody(body);
}
