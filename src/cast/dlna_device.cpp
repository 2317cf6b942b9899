#include "cast/dlna_device.h"
#include "cast/device_http.h"
#include "cast/soap_envelope.h"
#include "core/guard.h"
#include "core/log.h"

DlnaDevice::DlnaDevice(DeviceDescription description)
    : m_description(std::move(description))
{
}

QString DlnaDevice::subtitle() const
{
    return baseAddress() + QStringLiteral("\r\n") + deviceType();
}

bool DlnaDevice::isSupported() const
{
    return isCastSupported(subtitle());
}

bool isCastSupported(const QString &subtitle)
{
    const QString text = subtitle.toLower();
    return text.contains(QLatin1String("mediarenderer")) || text.contains(QLatin1String("avtransport"))
           || text.contains(QLatin1String("mediaserver"));
}

QCoro::Task<QString> DlnaDevice::setTransportUri(QString url, QString title) const
{
    const QString action = QStringLiteral("SetAVTransportURI");
    QString answer =
        co_await invoke(action, Soap::envelope(m_description.avTransportType, action, Soap::setAVTransportUri(url, title)));
    co_return answer;
}

QCoro::Task<QString> DlnaDevice::play() const
{
    const QString action = QStringLiteral("Play");
    QString answer = co_await invoke(action, Soap::envelope(m_description.avTransportType, action, Soap::play()));
    co_return answer;
}

QCoro::Task<QString> DlnaDevice::invoke(QString action, QByteArray body) const
{
    if (m_description.avTransportType.isEmpty())
        throw KetraError(QStringLiteral("The device has no AVTransport service"));
    qCInfo(lcCast).noquote() << "dlna" << action << "to" << m_description.avTransportControl.toString();
    const DeviceReply reply = co_await DeviceHttp::postSoap(
        m_description.avTransportControl, Soap::actionHeader(m_description.avTransportType, action), body);
    if (!reply.failure.isEmpty())
        throw KetraError(reply.failure);
    if (reply.status == 200)
        co_return QString::fromUtf8(reply.body);
    if (const auto fault = Soap::faultText(reply.body))
        throw KetraError(*fault);
    throw KetraError(QString::number(reply.status) + u' ' + reply.reason);
}
