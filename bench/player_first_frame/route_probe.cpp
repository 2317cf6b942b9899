// The application's side: a window with the navigator, then the player route pushed with a
// recent-release record (as a home card does); prints "first-frame-ms X" from the push to the
// first window frame that shows the stream.
#include "api/episode_api.h"
#include "app/router.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/instances.h"
#include "playback/mpv_player.h"
#include "playback/player_page_state.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
const char *kRoot = R"(
import QtQuick
import QtQuick.Controls
import Ketra
ApplicationWindow {
    width: 1280; height: 800; visible: true
    StackView { id: navigator; anchors.fill: parent; initialItem: Item {} }
    Connections {
        target: Router
        function onPushRequested(name, url, properties) { navigator.push(url, properties) }
    }
})";

QJsonObject settings(const QString &base)
{
    return {{QStringLiteral("enimeBaseUrl"), base + QStringLiteral("/enime")},
            {QStringLiteral("kaguyaDatabaseUrl"), base + QStringLiteral("/kaguya")},
            {QStringLiteral("kaguyaServerUrl"), base + QStringLiteral("/kaguya-server")},
            {QStringLiteral("kaguyaAnonKey"), QStringLiteral("bench")},
            {QStringLiteral("streamLinkBaseUrl"), base + QStringLiteral("/streamlink")},
            {QStringLiteral("anilistSiteUrl"), base + QStringLiteral("/anilist")},
            {QStringLiteral("webPlayerUrl"), base + QStringLiteral("/play.html")}};
}

MpvPlayer *shownStream(QQuickWindow *window)
{
    for (auto *state : window->findChildren<PlayerPageState *>()) {
        if (state->stream())
            return state->stream();
    }
    return nullptr;
}

QCoro::Task<> measure(QQmlApplicationEngine *engine, QQuickWindow *window)
{
    auto recent = EpisodeApi::getRecent(1);
    const QJsonValue page = co_await std::move(recent);
    const QJsonObject record = page[u"data"][0].toObject();
    auto *router = engine->singletonInstance<Router *>(qmlTypeId("Ketra", 1, 0, "Router"));
    auto *timer = new QElapsedTimer;
    timer->start();
    router->push(QStringLiteral("ketra://anime/player"), QVariantMap{{QStringLiteral("data"), record.toVariantMap()}});
    // Swaps come from the render thread; the first one after the item drew a video frame puts
    // it on screen. (A plain connection: awaiting a signal that may come twice is not safe.)
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, timer] {
        MpvPlayer *stream = shownStream(window);
        if (!stream || stream->renderedFrames() == 0) {
            window->update();
            return;
        }
        std::printf("first-frame-ms %.1f\n", double(timer->nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
    window->update();
}
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2)
        return 2;
    QTemporaryDir home;
    AppConfig::set(settings(QString::fromLocal8Bit(argv[1])));
    Instances::init(home.filePath(QStringLiteral("preferences.json")));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.loadData(kRoot);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 3;
    spawn(measure(&engine, window));
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(4); });
    return app.exec();
}
