/*
 * Reads M-SEARCH answers and writes M-SEARCH requests. parse checks the size and status line
 * first, then reads the headers with ssdpHeaders. It accepts only an absolute http LOCATION with a
 * host, taking ST and USN as they come, empty when absent.
 */
#include "cast/ssdp_message.h"

namespace {
// SSDP answers fit a datagram; anything far larger is not an answer.
constexpr qsizetype kMaxAnswerBytes = 16 * 1024;

QList<QByteArray> lines(const QByteArray &message)
{
    // Splitting on LF and dropping one trailing CR per line accepts both CRLF and bare-LF
    // messages.
    QList<QByteArray> out = message.split('\n');
    for (QByteArray &line : out) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return out;
}

// "HTTP/1.1 200 OK" with any case and any spacing.
bool isOkStatusLine(const QByteArray &line)
{
    // simplified collapses runs of whitespace, so "http/1.1   200  OK" passes; the reason phrase
    // is never checked.
    const QList<QByteArray> parts = line.simplified().split(' ');
    return parts.size() >= 2 && parts.at(0).toUpper().startsWith("HTTP/") && parts.at(1) == "200";
}
}

QHash<QByteArray, QByteArray> ssdpHeaders(const QByteArray &message)
{
    QHash<QByteArray, QByteArray> headers;
    const QList<QByteArray> all = lines(message);
    // Index 0 is the status or request line and is skipped even when it holds a colon.
    for (qsizetype i = 1; i < all.size(); ++i) {
        const QByteArray &line = all.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (!name.isEmpty() && !headers.contains(name))
            headers.insert(name, line.mid(colon + 1).trimmed());
    }
    return headers;
}

std::optional<SsdpAnswer> SsdpAnswer::parse(const QByteArray &datagram)
{
    if (datagram.size() > kMaxAnswerBytes)
        return std::nullopt;
    const qsizetype firstBreak = datagram.indexOf('\n');
    if (!isOkStatusLine(firstBreak < 0 ? datagram : datagram.left(firstBreak)))
        return std::nullopt;
    const QHash<QByteArray, QByteArray> headers = ssdpHeaders(datagram);
    const QUrl location(QString::fromUtf8(headers.value("location")), QUrl::StrictMode);
    if (!location.isValid() || location.scheme() != QLatin1String("http") || location.host().isEmpty())
        return std::nullopt;
    return SsdpAnswer{location, QString::fromUtf8(headers.value("st")), QString::fromUtf8(headers.value("usn"))};
}

// MX 2 asks devices to spread their answers over up to two seconds.
QByteArray mSearchRequest(const QByteArray &host, const QByteArray &searchTarget, const QByteArray &userAgent)
{
    return "M-SEARCH * HTTP/1.1\r\n"
           "HOST: " + host + "\r\n"
           "MAN: \"ssdp:discover\"\r\n"
           "MX: 2\r\n"
           "ST: " + searchTarget + "\r\n"
           "USER-AGENT: " + userAgent + "\r\n"
           "\r\n";
}
