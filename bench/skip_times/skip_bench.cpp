// Times, for the demo episode with chapters, the way from loadfile to the intervals ready: mpv's
// chapter list and duration in, the skip-times answer in, the three sources combined. Once with
// the answer in the store, once asked of the bundled service for an episode not asked before.
// The answer goes alongside the file's opening; the figures show the whole way, the answer alone
// (goal for a kept one: 50 ms) and what is left to wait once the file has opened.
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

struct Run {
    /// From loadfile to the intervals ready.
    double ready = -1;
    /// From loadfile to the skip-times answer.
    double answer = -1;
    /// From the file opened (chapters known) to the intervals ready: what skipping adds.
    double afterOpen = -1;
};

/// One load of the demo episode with chapters; `ready` stays -1 when the intervals never were.
Run oneRun(SkipTimesClient &client, int malId, int episode)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    MpvPlayer player(MpvPlayer::Output::Null);
    player.loadFile(QStringLiteral(DEMO_MEDIA_DIR "/media/chapters.mkv"));
    bool answered = false;
    SkipTimes times;
    spawn([](SkipTimesClient &c, int id, int ep, SkipTimes *out, bool *done, QElapsedTimer *t, double *at) -> QCoro::Task<> {
        *out = co_await c.fetch(id, ep, 30);
        *at = double(t->nsecsElapsed()) / 1e6;
        *done = true;
    }(client, malId, episode, &times, &answered, &clock, &run.answer));
    double opened = -1;
    if (!waitFor([&] {
            if (opened < 0 && !player.chapters().isEmpty() && player.duration() > 0)
                opened = double(clock.nsecsElapsed()) / 1e6;
            return answered && opened >= 0;
        }))
        return run;
    const QList<SkipInterval> intervals = SkipSources::combine(chapterIntervals(player.chapters(), player.duration(), ChapterWords::configured()),
                                                               SkipSources::fromService(SkipSources::measured(times.entries), player.duration()), {});
    if (intervals.isEmpty())
        return run;
    run.ready = double(clock.nsecsElapsed()) / 1e6;
    run.afterOpen = run.ready - opened;
    return run;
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
    QList<double> cold, cached, coldAnswer, cachedAnswer, coldAfter, cachedAfter;
    // The first of each warms libmpv and the connection and is not counted. Episodes differ, so
    // that every cold run asks the service; each waits out the pacing gap first, so that the
    // figure is the service's and not the gate's.
    for (int i = -1; i < kRuns; ++i) {
        QElapsedTimer gap;
        gap.start();
        waitFor([&gap] { return gap.elapsed() > 60000 / SkipTimesClient::kPerMinute + 20; });
        const Run asked = oneRun(client, malId, 100 + i);
        const Run kept = oneRun(client, malId, 100 + i);
        if (asked.ready < 0 || kept.ready < 0) {
            std::fprintf(stderr, "a run did not get its intervals\n");
            return 1;
        }
        if (i >= 0) {
            cold.append(asked.ready);
            cached.append(kept.ready);
            coldAnswer.append(asked.answer);
            cachedAnswer.append(kept.answer);
            coldAfter.append(asked.afterOpen);
            cachedAfter.append(kept.afterOpen);
        }
    }
    report("load to intervals, asked of the service", cold);
    report("load to intervals, kept in the store", cached);
    report("load to the answer, asked of the service", coldAnswer);
    report("load to the answer, kept in the store", cachedAnswer);
    report("file opened to intervals, asked", coldAfter);
    report("file opened to intervals, kept", cachedAfter);
    std::sort(cachedAnswer.begin(), cachedAnswer.end());
    std::printf("cached answer goal %.0f ms: %s\n", kCachedGoalMs, cachedAnswer.at(cachedAnswer.size() / 2) <= kCachedGoalMs ? "met" : "MISSED");
    services.kill();
    services.waitForFinished();
    return 0;
}
