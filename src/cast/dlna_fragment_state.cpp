/*
 * Drives the casting dialog. Each opening (init) builds a new DlnaManager, waits for its registry
 * and adds every device update to a process-wide cache that the row model shows. A session
 * counter, raised by init and close, is captured by every timer, connection and coroutine, so
 * callbacks from an earlier opening do nothing. The searching flag is raised by init and by each
 * refresh, and lowered by the first update, the search timer or a refresh timer. tapDevice selects
 * a device and runs cast through spawn, which reports the outcome as a toast.
 */
#include "cast/dlna_fragment_state.h"
#include "cast/cast_remote_state.h"
#include "cast/device_manager.h"
#include "cast/dlna_manager.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

#include <QTimer>

DlnaFragmentState::DlnaFragmentState(QObject *parent)
    : QObject(parent)
    , m_model(new DlnaDeviceListModel(this))
{
}

DlnaFragmentState::~DlnaFragmentState()
{
    // Stops the control point and ends the session, so no pending callback acts on this object.
    close();
}

DeviceMap &DlnaFragmentState::cacheDeviceList()
{
    // A function-local static: one map shared by every instance for the whole process.
    static DeviceMap cache;
    return cache;
}

void DlnaFragmentState::init()
{
    // close() raises the session and the next line raises it again; either way, every callback of
    // the previous opening now sees a different number.
    close();
    ++m_session;
    // The old manager is deleted along with its registry; m_deviceManager is a QPointer and is
    // cleared here, so a refresh timer of this opening never reads a freed registry.
    delete m_manager;
    m_manager = new DlnaManager(this);
    m_deviceManager = nullptr;
    m_refreshes = 0;
    m_model->setDevices({});
    m_model->setSelected({});
    setCasting(false);
    setSearching(true);
    // Discovery runs as a task; init returns at once with the list empty and the ring shown.
    spawn(startDiscovery(m_session));
}

QCoro::Task<> DlnaFragmentState::startDiscovery(quint64 session)
{
    QPointer<DlnaFragmentState> self(this);
    DeviceManager *registry = co_await m_manager->start();
    // After the await, this object may have been destroyed or reopened: the QPointer catches the
    // first case and the session catches the second.
    if (!self || session != m_session)
        co_return;
    m_deviceManager = registry;
    // With this as the context object, the connection dies with this object; the session check
    // drops updates from a registry of an older opening.
    connect(registry, &DeviceManager::devicesUpdated, this, [this, session](const DeviceMap &devices) {
        if (session == m_session)
            onDevicesUpdated(devices);
    });
    // The search timer starts only once the registry is ready, so the ring lasts at most
    // m_searchTime from that point, or less if an update comes first.
    QTimer::singleShot(m_searchTime, this, [this, session] {
        if (session == m_session)
            setSearching(false);
    });
}

void DlnaFragmentState::onDevicesUpdated(const DeviceMap &devices)
{
    // The cache is never cleared, so devices seen in earlier openings stay listed.
    cacheDeviceList().insertAll(devices);
    showCache();
    // Devices answer every few seconds; a refresh keeps its ring for its whole wait.
    if (m_refreshes == 0)
        setSearching(false);
}

void DlnaFragmentState::startSearchDevice()
{
    setSearching(true);
    // Counts refreshes still waiting, so onDevicesUpdated leaves the ring on while any refresh is
    // pending.
    ++m_refreshes;
    const quint64 session = m_session;
    QTimer::singleShot(m_refreshTime, this, [this, session] {
        if (session != m_session)
            return;
        --m_refreshes;
        // m_deviceManager is null while discovery is still starting; the refresh then shows only
        // the cache.
        if (m_deviceManager)
            cacheDeviceList().insertAll(m_deviceManager->deviceList());
        showCache();
        setSearching(false);
    });
}

void DlnaFragmentState::showCache()
{
    const QString selected = m_model->selected();
    m_model->setDevices(cacheDeviceList());
    m_model->setSelected(selected);
}

void DlnaFragmentState::tapDevice(int row)
{
    // Null for rows out of range, so a stale tap does nothing.
    const DlnaDevicePtr device = m_model->device(row);
    if (!device)
        return;
    if (!device->isSupported()) {
        showPrimaryToast(QStringLiteral("The device does not support screen casting"));
        return;
    }
    // The row is marked before the cast finishes; a failed cast clears the mark again.
    m_model->setSelected(device->baseAddress());
    setCasting(true);
    spawn(cast(device, m_session));
    emit deviceChosen();
}

QCoro::Task<> DlnaFragmentState::cast(DlnaDevicePtr device, quint64 session)
{
    QPointer<DlnaFragmentState> self(this);
    // Every input is copied before the first await, so later property changes do not affect a cast
    // already under way.
    QPointer<CastRemoteState> remote = m_remote;
    const QList<CastCandidate> candidates = castCandidates({m_videoUrl, m_videoType}, m_candidates);
    const QString title = m_title;
    // Seconds to whole milliseconds, truncated: 12.3456 s becomes 12345 ms.
    const CastStart start{qint64(m_startPosition * 1000), {}};
    std::optional<CastResult> result;
    QString error;
    try {
        if (remote)
            result = co_await remote->cast(device, candidates, title, start);
        else
            result = co_await castStream(device, candidates, title);
    } catch (const std::exception &e) {
        // Any std::exception thrown by either cast path becomes the toast text; result stays
        // empty.
        error = QString::fromUtf8(e.what());
    }
    // The user asked for this cast: its outcome is told even when the dialog has closed since.
    const bool current = self && session == m_session;
    if (result) {
        showPrimaryToast(result->answer);
    } else {
        showPrimaryToast(error);
        // The mark is cleared only if this opening is still current; otherwise the row belongs to
        // a later opening.
        if (current)
            m_model->setSelected({});
    }
    if (current)
        setCasting(false);
}

void DlnaFragmentState::close()
{
    if (m_manager)
        m_manager->stop();
    // Raising the session here makes timers and coroutines from this opening do nothing when they
    // fire.
    ++m_session;
}

void DlnaFragmentState::setVideoUrl(const QString &url)
{
    if (url == m_videoUrl)
        return;
    m_videoUrl = url;
    emit videoUrlChanged();
}

void DlnaFragmentState::setVideoType(const QString &type)
{
    if (type == m_videoType)
        return;
    m_videoType = type;
    // The type shares the videoUrl notify signal, as the property declares.
    emit videoUrlChanged();
}

void DlnaFragmentState::setCandidates(const QVariantList &candidates)
{
    if (candidates == m_candidates)
        return;
    m_candidates = candidates;
    emit candidatesChanged();
}

void DlnaFragmentState::setRemote(CastRemoteState *remote)
{
    if (remote == m_remote)
        return;
    m_remote = remote;
    emit remoteChanged();
}

void DlnaFragmentState::setStartPosition(double seconds)
{
    if (seconds == m_startPosition)
        return;
    m_startPosition = seconds;
    emit startPositionChanged();
}

void DlnaFragmentState::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void DlnaFragmentState::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

void DlnaFragmentState::setCasting(bool casting)
{
    if (casting == m_casting)
        return;
    m_casting = casting;
    emit castingChanged();
}

void DlnaFragmentState::setTimes(std::chrono::milliseconds search, std::chrono::milliseconds refresh)
{
    // Only timers started afterwards use these times: the next search after init and the next
    // refresh.
    m_searchTime = search;
    m_refreshTime = refresh;
}
