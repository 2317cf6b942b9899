// Fills a positions store with 10,000 saved places (500 titles of 20 episodes, each in the watch
// history), then times a stream of single updates: the call on the view's thread, the write
// reaching the file (with the hop to the writer's thread and back) and the write alone, and the
// "Continue watching" reload each update sets off; then a reopening.
#include "core/history_service.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "pages/continue_watching_model.h"
#include "playback/position_store.h"
#include "playback/position_writer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>
#include <ctime>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
constexpr int kTitles = 500;
constexpr int kEpisodes = 20;
constexpr int kUpdates = 2000;
constexpr double kUpdateGoalMs = 2.0;
constexpr double kFrameMs = 1000.0 / 60;

// CPU time of the calling thread: what the work costs, without the time another process on a
// busy machine held the core.
qint64 threadNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Figures {
    QList<double> ms;
    void add(qint64 ns) { ms.append(double(ns) / 1e6); }
    [[nodiscard]] double at(double share)
    {
        std::sort(ms.begin(), ms.end());
        return ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(share * double(ms.size()))));
    }
    void print(const char *what)
    {
        std::printf("%-48s median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, at(0.5), at(0.99), at(1.0));
    }
};

SavedPosition place(int title, int episode, double position, qint64 updated)
{
    return {{QString::number(1000 + title), QStringLiteral("gogo"), episode}, position, 1440, isWatched(position, 1440), updated};
}

void fillHistory()
{
    QJsonArray history;
    for (int title = 0; title < kTitles; ++title) {
        history.append(QJsonObject{{"id", 1000 + title},
                                   {"title", QJsonObject{{"userPreferred", QStringLiteral("Title %1").arg(title)}}},
                                   {"coverImage", QJsonObject{{"large", QStringLiteral("http://127.0.0.1:9/%1.png").arg(title)}}},
                                   {"position", kEpisodes}});
    }
    Instances::sp()->setValue(QStringLiteral("history"), QString::fromUtf8(QJsonDocument(history).toJson(QJsonDocument::Compact)));
}
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    Instances::setPreferences(&prefs);
    fillHistory();
    const QString path = dir.filePath(QStringLiteral("positions.sqlite"));
    {
        PositionStore store(path);
        qint64 stamp = 1;
        for (int title = 0; title < kTitles; ++title) {
            for (int episode = 1; episode <= kEpisodes; ++episode)
                store.save(place(title, episode, episode == kEpisodes ? 600 : 1440, stamp++));
        }
        store.flush();
    }

    QElapsedTimer timer;
    timer.start();
    PositionStore store(path);
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("saved places: %d (%d titles)\n", store.size(), kTitles);

    ContinueWatchingModel model(&store);
    Figures call;
    Figures callCpu;
    Figures written;
    Figures reload;
    Figures reloadCpu;
    for (int i = 0; i < kUpdates; ++i) {
        const SavedPosition update = place(i % kTitles, kEpisodes, 600 + i * 0.5, 1'000'000 + i);
        qint64 cpu = threadNs();
        timer.restart();
        store.save(update);
        call.add(timer.nsecsElapsed());
        callCpu.add(threadNs() - cpu);
        store.flush();
        written.add(timer.nsecsElapsed());
        cpu = threadNs();
        timer.restart();
        model.reload();
        reload.add(timer.nsecsElapsed());
        reloadCpu.add(threadNs() - cpu);
    }
    // The statement itself, on the calling thread: what the writer's thread spends on one update.
    Figures statement;
    Figures statementCpu;
    {
        PositionWriter writer(path);
        (void)writer.open();
        for (int i = 0; i < kUpdates; ++i) {
            const SavedPosition update = place(i % kTitles, kEpisodes, 700 + i * 0.5, 2'000'000 + i);
            const qint64 cpu = threadNs();
            timer.restart();
            writer.write(update);
            statement.add(timer.nsecsElapsed());
            statementCpu.add(threadNs() - cpu);
        }
        writer.close();
    }
    call.print("update, view's thread, wall");
    callCpu.print("update, view's thread, CPU");
    statement.print("update, the write alone, wall");
    statementCpu.print("update, the write alone, CPU");
    written.print("update, until it is in the file, wall");
    reload.print("Continue watching reload (500 rows), wall");
    reloadCpu.print("Continue watching reload (500 rows), CPU");
    std::printf("%-48s %.1f ms\n", "opening the store", openMs);

    // Goals on CPU time: wall times here include whatever else the machine runs.
    const bool callOk = callCpu.at(1.0) <= kUpdateGoalMs;
    const bool writeOk = statementCpu.at(0.99) <= kUpdateGoalMs;
    const bool frameOk = callCpu.at(1.0) + reloadCpu.at(1.0) < kFrameMs;
    std::printf("goal: an update costs at most %.0f ms (view's thread: %s, write: %s) and never blocks a %.1f ms frame: %s\n",
                kUpdateGoalMs, callOk ? "met" : "MISSED", writeOk ? "met" : "MISSED", kFrameMs, frameOk ? "met" : "MISSED");
    return callOk && writeOk && frameOk ? 0 : 1;
}
