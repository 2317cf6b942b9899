#pragma once
#include "api/skip_times.h"

#include <QCoro/QCoroTask>
#include <QString>

class QNetworkAccessManager;
class SkipTimesStore;
class SteadyPaceGate;

/// Asks a skip-times service of AniSkip's v2 API (the setting "skipTimesUrl"; empty is off) what
/// is known of an episode, through the store first. Requests go through the bounded request path,
/// paced to the 120 a minute the service allows; nothing of it is ever shown as an error.
class SkipTimesClient
{
public:
    /// The service allows this many requests a minute.
    static constexpr int kPerMinute = 120;

    SkipTimesClient(SkipTimesStore &store, QNetworkAccessManager &manager);
    ~SkipTimesClient();
    /// The client of the running application, on the shared network manager and store.
    static SkipTimesClient &instance();

    /// What is known of episode `episode` of the title with MAL id `malId` (none: 0, nothing is
    /// asked); `episodeLength` is the stream's length in seconds (0 when not known yet).
    QCoro::Task<SkipTimes> fetch(int malId, int episode, double episodeLength);
    /// The address asked for an episode (empty while off).
    [[nodiscard]] static QString address(int malId, int episode, double episodeLength);

private:
    SkipTimesStore &m_store;
    QNetworkAccessManager &m_manager;
};
