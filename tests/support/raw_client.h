#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QUrl>

/// One HTTP answer as a raw client read it.
struct RawReply {
    /// 0 when no answer came.
    int status = 0;
    /// Header values by lower-case name.
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    /// The connection closed before the body was read as far as asked.
    bool cut = false;
};

/// Sends one request from the local address `from` (127.0.0.2 stands for another machine)
/// and reads the answer, waiting in the event loop: the body to its Content-Length, else to the
/// close, but no further than `maxBody` bytes when that is not negative.
[[nodiscard]] RawReply rawFetch(const QHostAddress &from, const QUrl &url, const QByteArray &method = "GET",
                                const QList<std::pair<QByteArray, QByteArray>> &headers = {}, qint64 maxBody = -1);
