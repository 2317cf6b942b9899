/*
 * Runs SSDP discovery. start binds a UDP socket; then every round interval a burst of M-SEARCH
 * datagrams goes to each configured target, and readAnswers passes each parsed answer to onAnswer.
 * Each new LOCATION is fetched once by fetchDescription, and the parsed device goes to the
 * DeviceManager registry; repeated answers for a known device only tell the registry it was seen
 * again. The running flag and a run counter raised by start make fetches that end after stop or a
 * restart do nothing.
 */
#include "cast/dlna_manager.h"
#include "cast/device_http.h"
#include "cast/device_manager.h"
#include "cast/ssdp_message.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/log.h"

#include <QNetworkDatagram>
#include <QPointer>

DlnaManager::DlnaManager(QObject *parent)
    : QObject(parent)
    , m_devices(new DeviceManager(this))
{
    // One round sends three bursts: one at once and two from this timer, a second apart.
    m_sendTimer.setInterval(sendSpacing);
    m_roundTimer.setInterval(roundInterval);
    connect(&m_sendTimer, &QTimer::timeout, this, &DlnaManager::sendSearch);
    connect(&m_roundTimer, &QTimer::timeout, this, &DlnaManager::startRound);
    connect(&m_socket, &QUdpSocket::readyRead, this, &DlnaManager::readAnswers);
}

DlnaManager::~DlnaManager()
{
    stop();
}

QCoro::Task<DeviceManager *> DlnaManager::start()
{
    // A second start while running returns the same registry and sends nothing more.
    if (m_running)
        co_return m_devices;
    const bool multicast = AppConfig::flag(QStringLiteral("dlnaMulticast"), false);
    m_targets = searchTargets(multicast, AppConfig::list(QStringLiteral("dlnaSearchTargets")));
    const bool anyV6 = std::any_of(m_targets.cbegin(), m_targets.cend(), [](const SearchTarget &t) {
        return t.address.protocol() == QAbstractSocket::IPv6Protocol;
    });
    // Binds dual-stack only when a target is IPv6; port 0 lets the system pick the local port that
    // the answers come back to.
    if (!m_socket.bind(anyV6 ? QHostAddress::Any : QHostAddress::AnyIPv4, 0)) {
        qCWarning(lcCast).noquote() << "dlna search socket:" << m_socket.errorString();
        // A bind failure still returns the registry, which then never receives a device.
        co_return m_devices;
    }
    if (multicast)
        m_socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
    m_running = true;
    // A new run number makes description fetches still pending from an earlier run drop their
    // result.
    ++m_run;
    // Locations are forgotten, so every device is described again in this run.
    m_locations.clear();
    qCInfo(lcCast).noquote() << "dlna search started, targets:" << m_targets.size();
    m_roundTimer.start();
    // The first round starts from the event loop once start has returned, instead of waiting a
    // full round interval.
    QTimer::singleShot(0, this, [this] {
        if (m_running)
            startRound();
    });
    co_return m_devices;
}

void DlnaManager::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_sendTimer.stop();
    m_roundTimer.stop();
    m_socket.close();
    m_devices->close();
    qCInfo(lcCast) << "dlna search stopped";
}

void DlnaManager::startRound()
{
    m_sendsLeft = sendsPerRound;
    sendSearch();
    m_sendTimer.start();
}

void DlnaManager::sendSearch()
{
    // Trace: startRound sets 3; sends at 0 s, 1 s and 2 s leave 2, 1 and 0; the third stops the
    // timer.
    if (--m_sendsLeft <= 0)
        m_sendTimer.stop();
    for (const SearchTarget &target : std::as_const(m_targets)) {
        // Two datagrams per target per send, one for each search type: 2 targets give 4 datagrams
        // per send and 12 per round.
        for (const char *st : {mediaRendererType, ssdpAll})
            m_socket.writeDatagram(mSearchRequest(target.hostHeader(), st, DeviceHttp::userAgent), target.address,
                                   target.port);
    }
}

void DlnaManager::readAnswers()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram(64 * 1024);
        // Datagrams are still read after stop, so the queue drains, but they are dropped.
        if (!m_running)
            continue;
        if (const auto answer = SsdpAnswer::parse(datagram.data()))
            onAnswer(*answer, datagram.senderAddress());
    }
}

void DlnaManager::onAnswer(const SsdpAnswer &answer, const QHostAddress &sender)
{
    // A device describes itself; an answer naming another host is not followed.
    const QHostAddress host(answer.location.host());
    if (host.isNull() || !host.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4)) {
        qCDebug(lcCast).noquote() << "dlna answer from" << sender.toString() << "names another host:"
                                  << answer.location.toString();
        return;
    }
    // An empty value means the fetch is pending or failed; such a location is not asked again in
    // this run.
    if (const auto known = m_locations.find(answer.location); known != m_locations.end()) {
        if (!known->isEmpty())
            m_devices->seenAgain();
        return;
    }
    // Recorded before the fetch starts, so repeat answers during the fetch do not start a second
    // request.
    m_locations.insert(answer.location, QString());
    spawn(fetchDescription(answer.location, m_run));
}

QCoro::Task<> DlnaManager::fetchDescription(QUrl location, quint64 run)
{
    QPointer<DlnaManager> self(this);
    const DeviceReply reply = co_await DeviceHttp::get(location);
    // After the await, the manager may be gone, stopped or restarted; any of these drops the
    // reply.
    if (!self || !m_running || run != m_run)
        co_return;
    if (!reply.failure.isEmpty() || reply.status != 200) {
        qCWarning(lcCast).noquote() << "dlna description" << location.toString() << "failed:"
                                    << (reply.failure.isEmpty() ? QString::number(reply.status) : reply.failure);
        co_return;
    }
    auto parsed = DeviceDescription::parse(reply.body, location);
    if (const auto *fault = std::get_if<QString>(&parsed)) {
        qCWarning(lcCast).noquote() << "dlna description" << location.toString() << "refused:" << *fault;
        co_return;
    }
    auto device = DlnaDevicePtr::create(std::get<DeviceDescription>(std::move(parsed)));
    // The location now maps to the device, so later answers for it count as seen again.
    m_locations.insert(location, device->baseAddress());
    m_devices->add(device);
}
