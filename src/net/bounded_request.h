#pragma once
#include "net/http_answer.h"

#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class RequestGate;

/// The one way requests go out: under the transfer timeout and the size caps of RequestLimits,
/// read through a bounded buffer, and sent again after 429 or 503 with Retry-After.
namespace BoundedRequest {
/// The failure of an answer that passed its size cap.
inline const QString kTooLarge = QStringLiteral("Answer too large");
/// The failure of a request whose client went away before it was sent.
inline const QString kCanceled = QStringLiteral("Canceled");

/// Sends `verb` with `body` through `gate` and answers how the exchange ended.
QCoro::Task<HttpAnswer> send(QNetworkAccessManager &manager, QNetworkRequest request, QByteArray verb,
                             QByteArray body, RequestGate &gate);

/// The wait that a Retry-After value asks for (delay in seconds or an HTTP date), if it is valid.
[[nodiscard]] std::optional<std::chrono::milliseconds> retryAfter(const QByteArray &value);
}
