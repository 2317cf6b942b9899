#pragma once
#include "cast/cast_remote_state.h"
#include "cast/device_map.h"
#include "cast/dlna_device_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class DeviceManager;
class DlnaManager;

/// The casting dialog's state: discovery while the dialog is open, the device rows, the
/// search and refresh marks, and casting the stream address to a tapped device.
class DlnaFragmentState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The stream address to cast.
    Q_PROPERTY(QString videoUrl READ videoUrl WRITE setVideoUrl NOTIFY videoUrlChanged)
    /// The episode's other streams, each {url, type} ("hls", "dash", "mp4" or a MIME type): sent
    /// instead of `videoUrl` when the device takes their type and not the current one's.
    Q_PROPERTY(QVariantList candidates READ candidates WRITE setCandidates NOTIFY candidatesChanged)
    /// The type ("hls", "dash", "mp4", a MIME type) of `videoUrl`; empty: by its extension.
    Q_PROPERTY(QString videoType READ videoType WRITE setVideoType NOTIFY videoUrlChanged)
    /// The remote control a successful cast is handed to; none: the cast is only started.
    Q_PROPERTY(CastRemoteState *remote READ remote WRITE setRemote NOTIFY remoteChanged)
    /// Where the local player stands, in seconds: the cast starts there.
    Q_PROPERTY(double startPosition READ startPosition WRITE setStartPosition NOTIFY startPositionChanged)
    /// The episode's title, sent in the item's metadata.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    /// The header shows the progress ring instead of the refresh button.
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    /// A cast to the selected device is under way.
    Q_PROPERTY(bool casting READ casting NOTIFY castingChanged)
    Q_PROPERTY(DlnaDeviceListModel *devices READ devices CONSTANT)

public:
    /// The first search shows its ring at most this long.
    static constexpr std::chrono::milliseconds searchTime{6000};
    /// A refresh shows its ring this long before it lists the devices.
    static constexpr std::chrono::milliseconds refreshTime{4000};

    explicit DlnaFragmentState(QObject *parent = nullptr);
    ~DlnaFragmentState() override;

    /// Every device any opening of the dialog has seen, for the whole run.
    [[nodiscard]] static DeviceMap &cacheDeviceList();

    /// Opening: a fresh control point starts searching; the list starts empty.
    Q_INVOKABLE void init();
    /// The refresh button: shows the ring, then, after the refresh time, the devices known.
    Q_INVOKABLE void startSearchDevice();
    /// A tap on the device row `row`.
    Q_INVOKABLE void tapDevice(int row);
    /// Closing: stops the control point; the devices stay in `cacheDeviceList`.
    Q_INVOKABLE void close();

    [[nodiscard]] QString videoUrl() const { return m_videoUrl; }
    void setVideoUrl(const QString &url);
    [[nodiscard]] QString videoType() const { return m_videoType; }
    void setVideoType(const QString &type);
    [[nodiscard]] QVariantList candidates() const { return m_candidates; }
    void setCandidates(const QVariantList &candidates);
    [[nodiscard]] CastRemoteState *remote() const { return m_remote; }
    void setRemote(CastRemoteState *remote);
    [[nodiscard]] double startPosition() const { return m_startPosition; }
    void setStartPosition(double seconds);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] bool casting() const { return m_casting; }
    [[nodiscard]] DlnaDeviceListModel *devices() const { return m_model; }
    /// The control point of the present opening (tests).
    [[nodiscard]] DlnaManager *manager() const { return m_manager; }
    /// Shorter search and refresh times (tests).
    void setTimes(std::chrono::milliseconds search, std::chrono::milliseconds refresh);

signals:
    void videoUrlChanged();
    void candidatesChanged();
    void remoteChanged();
    void titleChanged();
    void startPositionChanged();
    /// A device was chosen: the dialog closes and the remote bar takes over.
    void deviceChosen();
    void searchingChanged();
    void castingChanged();

private:
    QCoro::Task<> startDiscovery(quint64 session);
    QCoro::Task<> cast(DlnaDevicePtr device, quint64 session);
    void onDevicesUpdated(const DeviceMap &devices);
    void showCache();
    void setSearching(bool searching);
    void setCasting(bool casting);

    QString m_videoUrl;
    QString m_videoType;
    QVariantList m_candidates;
    QPointer<CastRemoteState> m_remote;
    QString m_title;
    double m_startPosition = 0;
    bool m_searching = true;
    bool m_casting = false;
    DlnaDeviceListModel *m_model;
    DlnaManager *m_manager = nullptr;
    QPointer<DeviceManager> m_deviceManager;
    quint64 m_session = 0;
    int m_refreshes = 0;  ///< refreshes still waiting in this opening
    std::chrono::milliseconds m_searchTime = searchTime;
    std::chrono::milliseconds m_refreshTime = refreshTime;
};
