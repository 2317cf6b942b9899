/*
 * Fetches an episode's skip times. It first checks the ids and the store, then builds the address
 * from the setting, sends the request through the bounded request path under one shared pace gate,
 * and hands the result to the store.
 */
#include "api/skip_times_client.h"
#include "api/skip_times_store.h"
#include "core/app_config.h"
#include "core/log.h"
#include "net/bounded_request.h"
#include "net/http_client.h"
#include "net/net_utils.h"
#include "net/steady_pace_gate.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

namespace {
SteadyPaceGate &gate()
{
    // One gate for every client: the service counts the application's requests, not a page's.
    static SteadyPaceGate *shared = new SteadyPaceGate(SkipTimesClient::kPerMinute, QCoreApplication::instance());
    return *shared;
}

QString serviceBase()
{
    const QString base = AppConfig::value(QStringLiteral("skipTimesUrl")).toString().trimmed();
    static bool said = false;
    // The empty setting is logged only once per run.
    if (base.isEmpty() && !said) {
        said = true;
        qCInfo(lcPlayer) << "skip times service off (setting \"skipTimesUrl\" is empty)";
    }
    // Only one trailing slash is removed, so "x//" becomes "x/".
    return base.endsWith(u'/') ? base.chopped(1) : base;
}
}

SkipTimesClient::SkipTimesClient(SkipTimesStore &store, QNetworkAccessManager &manager)
    : m_store(store)
    , m_manager(manager)
{
}

SkipTimesClient::~SkipTimesClient() = default;

SkipTimesClient &SkipTimesClient::instance()
{
    static SkipTimesClient client(SkipTimesStore::instance(), *NetUtils::httpClient().manager());
    return client;
}

QString SkipTimesClient::address(int malId, int episode, double episodeLength)
{
    const QString base = serviceBase();
    if (base.isEmpty())
        return {};
    QUrl url(base + QStringLiteral("/skip-times/%1/%2").arg(malId).arg(episode));
    QUrlQuery query;
    for (const char *type : {"op", "ed", "mixed-op", "mixed-ed", "recap"})
        query.addQueryItem(QStringLiteral("types"), QLatin1String(type));
    // A negative length is sent as 0, with three decimals; for example, 1421.5 becomes "1421.500".
    query.addQueryItem(QStringLiteral("episodeLength"), QString::number(qMax(0.0, episodeLength), 'f', 3));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<SkipTimes> SkipTimesClient::fetch(int malId, int episode, double episodeLength)
{
    if (malId <= 0 || episode <= 0)
        co_return SkipTimes();
    // The store is asked before the setting is read, so kept answers are still returned while the
    // service is off.
    if (std::optional<SkipTimes> kept = m_store.find(malId, episode))
        co_return *kept;
    const QString url = address(malId, episode, episodeLength);
    if (url.isEmpty())
        co_return SkipTimes();
    QNetworkRequest request{QUrl(url)};
    HttpClient::applyFixedHeaders(request);
    const HttpAnswer answer = co_await BoundedRequest::send(m_manager, request, "GET", {}, gate());
    const SkipTimes times = SkipTimes::fromAnswer(answer.status, answer.body);
    if (times.state == SkipTimes::State::Unavailable)
        qCInfo(lcPlayer).noquote() << "no skip times for" << malId << episode << (answer.answered() ? QString::number(answer.status) : answer.failure);
    // keep is called for every state, Unavailable included.
    m_store.keep(malId, episode, times);
    co_return times;
}
