/*
 * Wraps a parsed device description as a handle that sends SOAP actions to its services. Every
 * transport action goes through transport or query into invoke. invoke posts the envelope, turns a
 * missing answer into KetraError and a non-200 status into DeviceFault. status chains two queries.
 * sinkProtocols keeps each Sink list in a table for the whole run, keyed by ConnectionManager
 * control URL; forgetSinkLists clears it.
 */
#include "cast/dlna_device.h"
#include "core/web_address.h"
#include "cast/device_http.h"
#include "cast/stream_choice.h"
#include "cast/upnp_time.h"
#include "core/guard.h"
#include "core/log.h"

#include <QHash>

namespace {
// The body of a successful answer of the service `type` at `control`; throws with the fault's
// text or why there is none. (Plain parameters: GCC 12 destroys a braced temporary handed to a
// coroutine twice.)
QCoro::Task<QByteArray> invoke(QString type, QUrl control, QString action, Soap::Arguments arguments,
                               std::chrono::milliseconds timeout)
{
    // An empty type means the description had no such service, so the action fails before any
    // network traffic.
    if (type.isEmpty())
        throw KetraError(QStringLiteral("The device has no service for %1").arg(action));
    qCInfo(lcCast).noquote() << "dlna" << action << "to" << control.toString();
    const DeviceReply reply = co_await DeviceHttp::postSoap(control, Soap::actionHeader(type, action),
                                                            Soap::envelope(type, action, arguments), timeout);
    if (!reply.failure.isEmpty())
        throw KetraError(reply.failure);
    // Only 200 counts as success; any other status, other 2xx included, takes the fault path.
    if (reply.status == 200)
        co_return reply.body;
    if (const auto fault = Soap::faultText(reply.body))
        throw DeviceFault(*fault);
    // A 404 with the reason "Not Found" and no readable fault gives "404 Not Found".
    throw DeviceFault(QString::number(reply.status) + u' ' + reply.reason);
}

// Sink lists by ConnectionManager control URL, for the whole run.
QHash<QUrl, QStringList> &sinkCache()
{
    // Keyed by control URL, so two devices that share one ConnectionManager URL share one entry.
    static QHash<QUrl, QStringList> cache;
    return cache;
}
}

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

QCoro::Task<QString> DlnaDevice::setTransportUri(QString url, QString title, QString mime, QString subtitleUrl) const
{
    // The address is checked before any request, so an address that fails isWebAddress never
    // reaches the device.
    if (!isWebAddress(url))
        throw KetraError(QStringLiteral("Only http and https streams can be cast"));
    QString answer = co_await transport(QStringLiteral("SetAVTransportURI"), Soap::setAVTransportUri(url, title, mime, subtitleUrl));
    co_return answer;
}

QCoro::Task<QString> DlnaDevice::play() const
{
    return transport(QStringLiteral("Play"), Soap::play());
}

QCoro::Task<QString> DlnaDevice::pause() const
{
    return transport(QStringLiteral("Pause"), Soap::instanceOnly());
}

QCoro::Task<QString> DlnaDevice::stop() const
{
    return transport(QStringLiteral("Stop"), Soap::instanceOnly());
}

QCoro::Task<QString> DlnaDevice::seek(qint64 milliseconds) const
{
    return transport(QStringLiteral("Seek"), Soap::seek(UpnpTime::format(milliseconds)));
}

QCoro::Task<QString> DlnaDevice::transport(QString action, Soap::Arguments arguments) const
{
    // Transport actions use the fixed answerTimeout; query takes the caller's timeout.
    const QByteArray body = co_await invoke(m_description.avTransportType, m_description.avTransportControl, action,
                                            std::move(arguments), DeviceHttp::answerTimeout);
    co_return QString::fromUtf8(body);
}

QCoro::Task<QHash<QString, QString>> DlnaDevice::query(QString action, std::chrono::milliseconds timeout) const
{
    const QByteArray body = co_await invoke(m_description.avTransportType, m_description.avTransportControl, action,
                                            Soap::instanceOnly(), timeout);
    // A body that cannot be read as this action's answer becomes a DeviceFault even though the
    // exchange itself succeeded.
    auto values = Soap::answerValues(body, action);
    if (!values)
        throw DeviceFault(QStringLiteral("The device's answer to %1 cannot be read").arg(action));
    co_return std::move(*values);
}

QCoro::Task<TransportStatus> DlnaDevice::status(std::chrono::milliseconds timeout) const
{
    // The queries run in turn: a failure of GetTransportInfo throws before GetPositionInfo is
    // sent, and each has its own timeout, so the whole call can take up to twice it.
    const QHash<QString, QString> transportInfo = co_await query(QStringLiteral("GetTransportInfo"), timeout);
    const QHash<QString, QString> position = co_await query(QStringLiteral("GetPositionInfo"), timeout);
    TransportStatus out;
    out.state = transportInfo.value(QStringLiteral("CurrentTransportState"));
    out.position = UpnpTime::parse(position.value(QStringLiteral("RelTime")));
    out.duration = UpnpTime::parse(position.value(QStringLiteral("TrackDuration")));
    co_return out;
}

void DlnaDevice::forgetSinkLists()
{
    sinkCache().clear();
}

QCoro::Task<std::optional<QStringList>> DlnaDevice::sinkProtocols() const
{
    const QUrl control = m_description.connectionManagerControl;
    // Without a ConnectionManager there is nothing to ask and nothing is cached.
    if (m_description.connectionManagerType.isEmpty())
        co_return std::nullopt;
    // A hit answers without any request. Only read answers are stored, so a device that faulted is
    // asked again next time.
    if (const auto known = sinkCache().constFind(control); known != sinkCache().constEnd())
        co_return *known;
    const QString action = QStringLiteral("GetProtocolInfo");
    const QString type = m_description.connectionManagerType;
    qCInfo(lcCast).noquote() << "dlna" << action << "to" << control.toString();
    // This bypasses invoke and handles faults here, so a fault yields nothing instead of an
    // exception; the default timeout applies.
    const DeviceReply reply = co_await DeviceHttp::postSoap(control, Soap::actionHeader(type, action),
                                                            Soap::envelope(type, action, {}));
    // A device that does not answer will not take a stream either; one that answers with a
    // fault or nonsense is sent the current stream as it is.
    if (!reply.failure.isEmpty())
        throw KetraError(reply.failure);
    // A non-200 status or an unreadable body both give nothing, and neither is cached.
    const auto values = reply.status == 200 ? Soap::answerValues(reply.body, action) : std::nullopt;
    if (!values) {
        qCWarning(lcCast).noquote() << "dlna GetProtocolInfo unanswered:" << reply.status << reply.reason;
        co_return std::nullopt;
    }
    // The leading :: reaches the free function of that name, not this member.
    const QStringList sink = ::sinkProtocols(values->value(QStringLiteral("Sink")));
    // An empty Sink list is cached as well.
    sinkCache().insert(control, sink);
    co_return sink;
}
