/*
 * Serves scripted HTTP/1.1 answers on a loopback port. Each connection has its own buffer, shared
 * with its readyRead handler. Once requestComplete sees the whole request, the path without its
 * query picks the next Answer registered by on(), counted in m_hits, and respond writes that
 * answer in its Body mode. stream and trickle keep writing after respond returns, driven by
 * bytesWritten or by a timer owned by the socket.
 */
#include "support/raw_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {
// Streaming works in blocks of at least this size, and it holds back while more than this is
// queued.
constexpr qint64 kChunk = 256 * 1024;

// The request head and, by its Content-Length, its body have arrived.
bool requestComplete(const QByteArray &buffer, QByteArray *path)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QByteArray head = buffer.left(headEnd);
    qint64 length = 0;
    for (const QByteArray &line : head.split('\n')) {
        // 15 is the length of "content-length:"; without that header the body is taken as empty.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    if (buffer.size() < headEnd + 4 + length)
        return false;
    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
    *path = requestLine.value(1);
    if (const qsizetype query = path->indexOf('?'); query >= 0)
        path->truncate(query);
    return true;
}
}

RawServer::RawServer()
{
    // No port is given, so the system picks a free one, and url() reads it back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

void RawServer::on(const QString &path, QList<Answer> answers)
{
    m_answers.insert(path, std::move(answers));
}

QString RawServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void RawServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        QByteArray path;
        if (!requestComplete(*buffer, &path))
            return;
        buffer->clear();
        const QString key = QString::fromLatin1(path);
        const int hit = m_hits.value(key);
        m_hits[key] = hit + 1;
        // Unknown paths get 404. Hits index the answers, clamped to the last: with two answers,
        // requests 1, 2 and 3 get answers 0, 1 and 1.
        const QList<Answer> answers = m_answers.value(key, {Answer{404, "text/plain", "Not Found", Body::Whole, 0, {}}});
        respond(socket, answers.at(std::min<qsizetype>(hit, answers.size() - 1)));
    });
}

void RawServer::respond(QTcpSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\nContent-Type: "
                      + answer.contentType + "\r\nConnection: close\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    switch (answer.mode) {
    case Body::Whole:
        socket->write(head + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body);
        socket->disconnectFromHost();
        return;
    case Body::Stall:
        // Promises 100 bytes and sends none, keeping the socket open.
        socket->write(head + "Content-Length: 100\r\n\r\n");
        return;
    case Body::Endless:
        socket->write(head + "\r\n");
        stream(socket, answer.body, -1);
        return;
    case Body::Repeated:
        socket->write(head + "Content-Length: " + QByteArray::number(answer.size) + "\r\n\r\n");
        stream(socket, answer.body, answer.size);
        return;
    case Body::Trickle:
        socket->write(head + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n");
        trickle(socket, answer.body);
        return;
    }
}

void RawServer::trickle(QTcpSocket *socket, QByteArray body)
{
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        // Stops after the last byte or once the client has gone; the timer is a child of the
        // socket and goes with it.
        if (*sent == body.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(kTrickleGapMs);
}

// Writes `chunk` again and again as the socket drains, `remaining` bytes in all (-1: for ever).
void RawServer::stream(QTcpSocket *socket, QByteArray chunk, qint64 remaining)
{
    QByteArray block;
    // E.g. a 100 000-byte chunk gives a 300 000-byte block, the first multiple of the chunk not
    // below kChunk.
    while (block.size() < kChunk)
        block += chunk;
    auto left = std::make_shared<qint64>(remaining);
    auto more = [socket, block, left] {
        // Holding back while more than kChunk is queued keeps memory bounded; the next
        // bytesWritten calls this again.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > kChunk)
            return;
        if (*left == 0) {
            socket->disconnectFromHost();
            return;
        }
        // E.g. 700 000 bytes with a 300 000-byte block go out as 300 000, 300 000 and 100 000;
        // left is then 0, and the next call closes.
        const qint64 size = *left < 0 ? block.size() : std::min<qint64>(*left, block.size());
        socket->write(block.left(size));
        if (*left > 0)
            *left -= size;
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}
