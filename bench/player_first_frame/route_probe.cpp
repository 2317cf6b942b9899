// The application's side: the main window with its first page of recent releases, then a tap on
// the first card; prints "first-frame-ms X" from the tap to the first window frame that shows
// the stream, "loadfile-ms X" when the stream's address reached the core, "page-ms X" when the
// tap (which builds the page) returned, and the tapped record.
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "net/image_cache.h"
#include "playback/mpv_player.h"
#include "playback/player_page_state.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QCoro/QCoroTimer>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
QElapsedTimer *tapTimer = nullptr;
QtMessageHandler previousHandler = nullptr;

// The player logs "open <address>" as it hands the address to the core.
void noteLoadfile(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (tapTimer && type == QtDebugMsg && QByteArray(context.category) == "ketra.player" && message.startsWith(QLatin1String("open "))) {
        std::printf("loadfile-ms %.1f\n", double(tapTimer->nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        tapTimer = nullptr;
        return;
    }
    if (type != QtDebugMsg)
        previousHandler(type, context, message);
}

QJsonObject settings(const QString &base)
{
    return {{QStringLiteral("anilistGraphqlUrl"), base + QStringLiteral("/graphql")},
            {QStringLiteral("enimeBaseUrl"), base + QStringLiteral("/enime")},
            {QStringLiteral("kaguyaDatabaseUrl"), base + QStringLiteral("/kaguya")},
            {QStringLiteral("kaguyaServerUrl"), base + QStringLiteral("/kaguya-server")},
            {QStringLiteral("kaguyaAnonKey"), QStringLiteral("bench")},
            {QStringLiteral("streamLinkBaseUrl"), base + QStringLiteral("/streamlink")},
            {QStringLiteral("anilistSiteUrl"), base + QStringLiteral("/anilist")},
            {QStringLiteral("webPlayerUrl"), base + QStringLiteral("/play.html")}};
}

PlayerPageState *shownState(QQuickWindow *window)
{
    for (auto *state : window->findChildren<PlayerPageState *>()) {
        if (state->stream())
            return state;
    }
    return nullptr;
}

// Delegates of item views are visual children only, so the search follows child items.
QQuickItem *firstCover(QQuickItem *item)
{
    if (item->objectName() == QLatin1String("cover") && item->isVisible() && item->width() > 0)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = firstCover(child))
            return found;
    }
    return nullptr;
}

QCoro::Task<> measure(QQuickWindow *window)
{
    // As a user would: the main window up with its first cards and their pictures, then a tap.
    QQuickItem *cover = nullptr;
    while (!(cover = firstCover(window->contentItem())))
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_await QCoro::sleepFor(std::chrono::milliseconds(1500));
    auto *timer = new QElapsedTimer;
    previousHandler = qInstallMessageHandler(noteLoadfile);
    QLoggingCategory::setFilterRules(QStringLiteral("ketra.player.debug=true"));
    timer->start();
    tapTimer = timer;
    QMetaObject::invokeMethod(cover, "tapped");
    // The page is built within the tap; answers to its first requests wait for it.
    std::printf("page-ms %.1f\n", double(timer->nsecsElapsed()) / 1e6);
    // Swaps come from the render thread; the first one after the item drew a video frame puts
    // it on screen. Nothing forces extra frames: the window draws when the page or the stream asks.
    // (A plain connection: awaiting a signal that may come twice is not safe.)
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, timer] {
        PlayerPageState *state = shownState(window);
        if (!state || state->stream()->renderedFrames() == 0)
            return;
        std::printf("first-frame-ms %.1f\n", double(timer->nsecsElapsed()) / 1e6);
        std::printf("tapped-record %s\n", QJsonDocument(state->record()->json()).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
}
}

int main(int argc, char **argv)
{
    // Empty preferences and catalogue store; the cache home is the caller's.
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(name))));
    QCoreApplication::setApplicationName(QStringLiteral("ketra"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2)
        return 2;
    AppConfig::set(settings(QString::fromLocal8Bit(argv[1])));
    spawn(initInstances());  // finishes at once: nothing in it waits
    loadBundledFonts(FontFaces::FirstPage);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageCache(&engine);
    showApp(&engine);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 3;
    spawn(measure(window));
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(4); });
    return app.exec();
}
