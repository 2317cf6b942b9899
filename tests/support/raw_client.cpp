/*
 * Sends one HTTP/1.1 request over a raw QTcpSocket and reads the answer inside a local event loop.
 * readHead splits off the status line and headers once the blank line arrives, and the readyRead
 * handler then gathers the body until done() sees enough bytes. A disconnect, a socket error or a
 * 30-second timer also ends the loop, and the body is then cut to maxBody or Content-Length.
 */
#include "support/raw_client.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Splits the head off `buffer` once it is whole; false while it is not.
bool readHead(QByteArray &buffer, RawReply &reply)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // From "HTTP/1.1 206 Partial Content" the second space-separated field gives status 206; a
    // missing field gives 0.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    reply.status = statusLine.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    buffer.remove(0, end + 4);
    return true;
}
}

RawReply rawFetch(const QHostAddress &from, const QUrl &url, const QByteArray &method,
                  const QList<std::pair<QByteArray, QByteArray>> &headers, qint64 maxBody)
{
    RawReply reply;
    QTcpSocket socket;
    if (!socket.bind(from))
        return reply;
    QEventLoop loop;
    QByteArray buffer;
    bool headDone = false;
    qint64 wanted = -1;
    const auto done = [&] {
        if (!headDone)
            return false;
        if (method == "HEAD")
            return true;
        // A HEAD answer has no body, so the head alone completes it; e.g. Content-Length 10 with
        // maxBody 4 ends as soon as 4 bytes are buffered.
        return (wanted >= 0 && buffer.size() >= wanted) || (maxBody >= 0 && buffer.size() >= maxBody);
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        QByteArray request = method + ' ' + url.path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: "
                             + url.host().toLatin1() + ':' + QByteArray::number(url.port()) + "\r\n";
        for (const auto &[name, value] : headers)
            request += name + ": " + value + "\r\n";
        socket.write(request + "\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        buffer += socket.readAll();
        if (!headDone && (headDone = readHead(buffer, reply)))
            wanted = reply.headers.contains("content-length") ? reply.headers.value("content-length").toLongLong() : -1;
        if (done())
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        // An early close counts as cut only when a length was announced; without Content-Length
        // the close itself is how the body ends.
        reply.cut = !done() && wanted >= 0;
        loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&] { loop.quit(); });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress(url.host()), quint16(url.port()));
    loop.exec();
    if (socket.bytesAvailable() > 0 && headDone)
        buffer += socket.readAll();
    reply.body = maxBody >= 0 ? buffer.left(maxBody) : (wanted >= 0 ? buffer.left(wanted) : buffer);
    return reply;
}
