#pragma once
#include "cast/search_targets.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>
#include <chrono>

class DeviceManager;
struct SsdpAnswer;

/// The DLNA control point: searches by SSDP while running, reads each device's description
/// once and keeps the devices in its registry.
class DlnaManager : public QObject
{
    Q_OBJECT

public:
    /// Sends of one search round, a second apart.
    static constexpr int sendsPerRound = 3;
    static constexpr std::chrono::milliseconds sendSpacing{1000};
    /// Time from the start of one round to the next while running.
    static constexpr std::chrono::milliseconds roundInterval{10000};

    explicit DlnaManager(QObject *parent = nullptr);
    ~DlnaManager() override;

    /// Starts searching (the multicast group only when the setting "dlnaMulticast" is true,
    /// plus each "address:port" of "dlnaSearchTargets") and answers the registry.
    QCoro::Task<DeviceManager *> start();
    /// Ends the search and the registry's update stream.
    void stop();
    [[nodiscard]] DeviceManager *deviceManager() const { return m_devices; }
    [[nodiscard]] bool isRunning() const { return m_running; }
    /// Where the socket receives answers (tests).
    [[nodiscard]] quint16 localPort() const { return m_socket.localPort(); }

private:
    void startRound();
    void sendSearch();
    void readAnswers();
    void onAnswer(const SsdpAnswer &answer, const QHostAddress &sender);
    QCoro::Task<> fetchDescription(QUrl location, quint64 run);

    QUdpSocket m_socket;
    QTimer m_sendTimer;
    QTimer m_roundTimer;
    int m_sendsLeft = 0;
    QList<SearchTarget> m_targets;
    DeviceManager *m_devices = nullptr;
    /// Every LOCATION asked for in this run, with the base address of its device once known.
    QHash<QUrl, QString> m_locations;
    bool m_running = false;
    quint64 m_run = 0;
};
