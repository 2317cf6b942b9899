// The Library tab of the whole window, signed in to MyAnimeList only, with a list of 2,000
// entries: two pages of 1,000 from ketra-services, mapped to the catalogue by idMal in 40
// batches of 50. Each round signs in afresh through the sign-in's own steps (the browser's part
// played by plain requests) and times from the confirmed sign-in to the first frame that shows
// the rows. The services answer in the same time as in a real round: their serving is counted.
// Run under a display (make bench uses Xvfb).
#include "account/loopback_redirect.h"
#include "account/mal_account.h"
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "net/image_cache.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <chrono>
#include <cstdio>

// Registers the statically linked KetraPlugin QML module so that Main.qml and its imports resolve
// from the resources.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
constexpr int kEntries = 2000;
constexpr int kRounds = 6;  // the first warms the caches and is not counted
constexpr double kGoalMs = 300;

// A monotonic clock, so the differences between the three timestamps taken in main are unaffected
// by changes to the wall clock.
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Spins the event loop in slices of at most 5 ms until the condition holds. The timeout is checked
// only after a failed check, so a condition that is already true returns true at once.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Sends synchronously by spinning the event loop. Redirects are not followed, so the caller can
// read the Location header itself. The reply is only scheduled for deletion and stays readable
// until the event loop next runs.
QNetworkReply *send(QNetworkAccessManager &network, const QUrl &url, const QByteArray &verb, const QByteArray &body = {},
                    const QByteArray &origin = {})
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!origin.isEmpty())
        request.setRawHeader("Origin", origin);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
    waitUntil([reply] { return reply->isFinished(); });
    reply->deleteLater();
    return reply;
}

// Port 0 lets the system choose a free port; the address actually bound is read back from the
// services' first output line.
struct Services {
    QProcess process;
    QString base;

    bool start()
    {
        process.start(QStringLiteral(SERVICES_BIN), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                                     QStringLiteral(DEMO_MEDIA_DIR)});
        QByteArray out;
        // Reads until a full line arrives or 10 s pass with no output; the start fails if
        // "listening on " is missing.
        while (!out.contains('\n') && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        const qsizetype at = out.indexOf("listening on ");
        if (at < 0)
            return false;
        // 13 is the length of "listening on ", so base becomes the rest of that line, trimmed.
        base = QString::fromUtf8(out.mid(at + 13).split('\n').first().trimmed());
        return true;
    }
    // Asks the process to end when main returns, and kills it if it has not exited within 5 s.
    ~Services()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// Points every endpoint of the demo config at this run's services by replacing the config's fixed
// local address in the raw text before parsing. With no library folders and dlnaMulticast off,
// nothing else adds rows or traffic. If the file cannot be read, the object holds only these two
// keys.
QJsonObject settingsFor(const QString &base)
{
    QFile file(QStringLiteral(DEMO_CONFIG));
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll().replace("http://127.0.0.1:8947", base.toUtf8());
    QJsonObject settings = QJsonDocument::fromJson(text).object();
    settings.insert(QStringLiteral("libraryFolders"), QJsonArray());
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    return settings;
}

// Sorts a copy and takes the upper middle element; with the five counted rounds that is index 2.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Prints the median together with the minimum and maximum; with a goal set, "met" or "MISSED" is
// judged on the median only.
void report(const char *what, const QList<double> &values, double goal = 0)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-44s median %7.1f ms  (%.1f–%.1f)", what, median(values), *low, *high);
    if (goal > 0)
        std::printf("  goal <= %.0f  %s", goal, median(values) <= goal ? "met" : "MISSED");
    std::printf("\n");
}

// The browser's part of a sign-in: allow on the authorize page, and the callback page's post.
bool actAsBrowser(QNetworkAccessManager &network, const QUrl &authorize)
{
    // Posting to the authorize page answers with a redirect whose Location is the loopback
    // callback carrying its query; the Origin header is built from that callback's port.
    const QUrl callback(QString::fromUtf8(send(network, authorize, "POST")->rawHeader("Location")));
    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(callback.port());
    // The callback's query goes as a form body to the same path without a query, and only an HTTP
    // 200 answer counts as success.
    QNetworkReply *posted = send(network, callback.adjusted(QUrl::RemoveQuery), "POST",
                                 callback.query(QUrl::FullyEncoded).toUtf8(), origin);
    return posted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}
}

int main(int argc, char **argv)
{
    // Empty XDG homes in a temporary directory, so settings, tokens and caches start empty and are
    // removed on exit.
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    // No keyring: the tokens stay in this run, and nobody's keyring is touched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.filePath(QStringLiteral("no-bus"))).toUtf8());
    qputenv("QSG_RENDER_LOOP", "basic");  // frames are swapped on this thread, where they are timed
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ketra"));

    Services services;
    if (!services.start()) {
        std::fprintf(stderr, "ketra-services did not start\n");
        return 1;
    }
    QNetworkAccessManager network;
    send(network, QUrl(services.base + QStringLiteral("/test/mal/list?count=%1").arg(kEntries)), "GET");
    AppConfig::set(settingsFor(services.base));
    QCoro::waitFor(initInstances());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageCache(&engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ketra/qml/Main.qml")));
    // Only a QQuickWindow root is accepted; anything else ends the run through the check below.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QObject *mainPage = nullptr;
    if (window) {
        // Polls for up to 10 s until the page named myHomePage reports tabsBuilt; libraryEntries
        // is searched only after that.
        waitUntil([window, &mainPage] {
            mainPage = window->findChild<QObject *>(QStringLiteral("myHomePage"));
            return mainPage && mainPage->property("tabsBuilt").toBool();
        }, 10000);
    }
    auto *entries = window ? window->findChild<QQuickItem *>(QStringLiteral("libraryEntries")) : nullptr;
    if (!mainPage || !entries) {
        std::fprintf(stderr, "the window or its Library tab did not load\n");
        return 1;
    }
    window->resize(1280, 800);
    window->show();
    QMetaObject::invokeMethod(mainPage->property("pageState").value<QObject *>(), "onPageChange", Q_ARG(int, 3));
    auto *model = entries->property("model").value<QAbstractItemModel *>();

    MalAccount *account = MalAccount::instance();
    QUrl authorize;
    // The browser hook only records the authorize URL and reports success; actAsBrowser relies on
    // signIn having filled it in by the time it is called.
    account->setBrowser([&authorize](const QUrl &url) {
        authorize = url;
        return true;
    });
    // Zero means "not reached yet in this round"; all three are cleared before each sign-in.
    qint64 signedInAt = 0;
    qint64 rowsAt = 0;
    qint64 frameAt = 0;
    QObject::connect(account, &MalAccount::signedInChanged, [&] { signedInAt = steadyNs(); });
    // rowsAt takes whichever comes first, an insertion or a reset that leaves rows; later signals
    // in the same round are ignored.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] {
        if (rowsAt == 0)
            rowsAt = steadyNs();
    });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] {
        if (model->rowCount() > 0 && rowsAt == 0)
            rowsAt = steadyNs();
    });
    // Only the first swapped frame after rows exist and the view reports a nonzero count sets
    // frameAt.
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (rowsAt != 0 && frameAt == 0 && entries->property("count").toInt() > 0)
            frameAt = steadyNs();
    });

    QList<double> toFrame, toRows, rowsToFrame;
    for (int round = 0; round < kRounds; ++round) {
        // Waits for the sign-out and for the model to empty, then handles pending events before
        // the timestamps are cleared, so signals left over from the previous round cannot stamp
        // this one.
        QCoro::waitFor(account->forget());
        waitUntil([&] { return model->rowCount() == 0; });
        QCoreApplication::processEvents();
        signedInAt = rowsAt = frameAt = 0;
        account->signIn();
        if (!actAsBrowser(network, authorize) || !waitUntil([&] { return frameAt != 0; })) {
            std::fprintf(stderr, "round %d: the Library tab never showed the rows\n", round);
            return 1;
        }
        if (round == 0)
            continue;
        // Nanosecond differences become milliseconds; for example 250,000,000 ns gives 250.0 ms.
        // Round 0 never gets here.
        toFrame << (frameAt - signedInAt) / 1e6;
        toRows << (rowsAt - signedInAt) / 1e6;
        rowsToFrame << (frameAt - rowsAt) / 1e6;
    }
    std::printf("Library tab, MyAnimeList only, %d entries, %d rounds\n", kEntries, kRounds - 1);
    report("sign-in confirmed to first frame (with serving)", toFrame, kGoalMs);
    report("  sign-in confirmed to rows in the model", toRows);
    report("  rows in the model to first frame", rowsToFrame);
    QCoro::waitFor(account->forget());
    return 0;
}
