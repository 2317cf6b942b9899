#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

/// An HTTP/1.1 server on 127.0.0.1 written on plain sockets, for answers a well-behaved server
/// never gives: a stall after the headers, an endless body, a body of many megabytes.
class RawServer : public QObject
{
    Q_OBJECT

public:
    enum class Body {
        Whole,    ///< `body` as it is, with its Content-Length
        Stall,    ///< the headers, then nothing, with the connection kept open
        Endless,  ///< `body` repeated for ever, without a length
        Repeated, ///< `body` repeated to `size` bytes, with its Content-Length
        Trickle,  ///< `body` with its Content-Length, one byte every `kTrickleGapMs`
    };
    /// The gap between two bytes of a trickled body: far below any transfer timeout.
    static constexpr int kTrickleGapMs = 100;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    struct Answer {
        Answer(int status = 200, QByteArray contentType = "application/json", QByteArray body = {},
               Body mode = Body::Whole, qint64 size = 0, Headers headers = {})
            : status(status), contentType(std::move(contentType)), body(std::move(body)), mode(mode), size(size),
              headers(std::move(headers))
        {
        }
        int status;
        QByteArray contentType;
        QByteArray body;
        Body mode = Body::Whole;
        qint64 size = 0;
        Headers headers = {};
    };

    RawServer();
    /// Answers `path` with `answers` in turn; the last one repeats.
    void on(const QString &path, QList<Answer> answers);
    /// How many requests reached `path`.
    [[nodiscard]] int hits(const QString &path) const { return m_hits.value(path); }
    [[nodiscard]] QString url(const QString &path) const;

private:
    void serve(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer);
    static void stream(QTcpSocket *socket, QByteArray chunk, qint64 remaining);
    static void trickle(QTcpSocket *socket, QByteArray body);

    QTcpServer m_server;
    QHash<QString, QList<Answer>> m_answers;
    QHash<QString, int> m_hits;
};
