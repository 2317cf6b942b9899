// Times, for the demo episode with chapters, the way from loadfile to the intervals ready: mpv's
// chapter list and duration in, the skip-times answer in, the three sources combined. Once with
// the answer in the store (goal: 50 ms), once asked of the bundled service for an episode not
// asked before.
#include "api/skip_times_client.h"
#include "api/skip_times_store.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "playback/mpv_player.h"
#include "playback/skip_chapters.h"
#include "playback/skip_sources.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
constexpr int kRuns = 15;
constexpr double kCachedGoalMs = 50;

bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int matchingMalId(const QString &base)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base + QStringLiteral("/graphql")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = network.post(request, R"({"query":"{ Page(page: 1, perPage: 50) { media(type: ANIME, sort: [ID]) { idMal } } }"})");
    waitFor([reply] { return reply->isFinished(); });
    int found = 0;
    for (const QJsonValue &item : QJsonDocument::fromJson(reply->readAll()).object()[u"data"][u"Page"][u"media"].toArray()) {
        if (item[u"idMal"].isDouble() && item[u"idMal"].toInt() % 4 == 0) {
            found = item[u"idMal"].toInt();
            break;
        }
    }
    delete reply;
    return found;
}

/// Milliseconds from loadfile to the intervals ready; -1 when they never were.
double oneRun(SkipTimesClient &client, int malId, int episode)
{
    QElapsedTimer clock;
    clock.start();
    MpvPlayer player(MpvPlayer::Output::Null);
    player.loadFile(QStringLiteral(DEMO_MEDIA_DIR "/media/chapters.mkv"));
    bool answered = false;
    SkipTimes times;
    spawn([](SkipTimesClient &c, int id, int ep, SkipTimes *out, bool *done) -> QCoro::Task<> {
        *out = co_await c.fetch(id, ep, 30);
        *done = true;
    }(client, malId, episode, &times, &answered));
    if (!waitFor([&] { return answered && !player.chapters().isEmpty() && player.duration() > 0; }))
        return -1;
    const QList<SkipInterval> intervals = SkipSources::combine(chapterIntervals(player.chapters(), player.duration(), ChapterWords::configured()),
                                                               SkipSources::fromService(SkipSources::measured(times.entries), player.duration()), {});
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return intervals.isEmpty() ? -1 : ms;
}

void report(const char *what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %.1f ms  min %.1f ms  max %.1f ms\n", what, ms.at(ms.size() / 2), ms.first(), ms.last());
}
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    QProcess services;
    services.start(QStringLiteral(SERVICES_BIN), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), QStringLiteral(DEMO_MEDIA_DIR)});
    QByteArray out;
    while (!out.contains('\n') && services.waitForReadyRead(10000))
        out += services.readAllStandardOutput();
    const qsizetype at = out.indexOf("listening on ");
    if (at < 0) {
        std::fprintf(stderr, "ketra-services did not start\n");
        return 1;
    }
    const QString base = QString::fromUtf8(out.mid(at + 13).split('\n').first().trimmed());
    AppConfig::set({{QStringLiteral("skipTimesUrl"), base}});
    const int malId = matchingMalId(base);
    QTemporaryDir dir;
    SkipTimesStore store(dir.filePath(QStringLiteral("skip-times.sqlite")));
    QNetworkAccessManager network;
    SkipTimesClient client(store, network);
    QList<double> cold, cached;
    // The first of each warms libmpv and the connection and is not counted. Episodes differ, so
    // that every cold run asks the service; each waits out the pacing gap first, so that the
    // figure is the service's and not the gate's.
    for (int i = -1; i < kRuns; ++i) {
        QElapsedTimer gap;
        gap.start();
        waitFor([&gap] { return gap.elapsed() > 60000 / SkipTimesClient::kPerMinute + 20; });
        const double asked = oneRun(client, malId, 100 + i);
        const double kept = oneRun(client, malId, 100 + i);
        if (asked < 0 || kept < 0) {
            std::fprintf(stderr, "a run did not get its intervals\n");
            return 1;
        }
        if (i >= 0) {
            cold.append(asked);
            cached.append(kept);
        }
    }
    report("load to intervals, asked of the service", cold);
    report("load to intervals, kept in the store", cached);
    std::sort(cached.begin(), cached.end());
    std::printf("cached goal %.0f ms: %s\n", kCachedGoalMs, cached.at(cached.size() / 2) <= kCachedGoalMs ? "met" : "MISSED");
    services.kill();
    services.waitForFinished();
    return 0;
}
