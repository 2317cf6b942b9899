#pragma once
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <chrono>

class QNetworkAccessManager;

/// The answer of a device to one HTTP request.
struct DeviceReply {
    /// Empty when the device answered; else why there is no answer.
    QString failure;
    int status = 0;
    QString reason;
    QByteArray body;
};

/// HTTP to devices on the local network: no proxy, no redirects followed, bounded answers,
/// one deadline for the whole exchange.
namespace DeviceHttp {
/// The product tokens of every request to devices.
inline constexpr char userAgent[] = "ketra/" KETRA_VERSION " UPnP/1.1";
/// How long a device may take to answer a request in full.
inline constexpr std::chrono::milliseconds answerTimeout{10000};

/// The client for devices, made on first use and kept for the run.
[[nodiscard]] QNetworkAccessManager *network();
/// GET `url`.
[[nodiscard]] QCoro::Task<DeviceReply> get(QUrl url, std::chrono::milliseconds timeout = answerTimeout);
/// POST a SOAP `body` with its action header to `url`.
[[nodiscard]] QCoro::Task<DeviceReply> postSoap(QUrl url, QByteArray soapAction, QByteArray body,
                                                std::chrono::milliseconds timeout = answerTimeout);
}
