// The Library tab of the whole window with a list of 2,000 entries (four chunks of 500). The list
// answers are taken once from ketra-services and then served by a relay in a thread of its own,
// which notes when each answer left. Each round signs in afresh (empty store, empty tab) and times
// the application's own work: from each chunk's answer to the request of the next, and from the
// last answer to the first frame that shows the rows. Run under a display (make bench uses Xvfb).
#include "account/account_documents.h"
#include "account/anilist_account.h"
#include "answer_relay.h"
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "graphql/graphql.h"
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
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// 2,000 entries in chunks of 500 make four list requests per round.
constexpr int kEntries = 2000;
constexpr int kChunk = 500;
constexpr int kRounds = 7;  // the first warms the caches and is not counted
constexpr double kGoalMs = 300;

// Runs the event loop in slices of 5 ms until the condition holds. It returns false once the
// timeout passes, 60 s by default.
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

// A null body sends a GET instead of a POST. The calls to the /test endpoints pass `QByteArray()`
// for this reason.
QByteArray post(QNetworkAccessManager &network, const QString &url, const QByteArray &body, const QByteArray &token = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = body.isNull() ? network.get(request) : network.post(request, body);
    waitUntil([reply] { return reply->isFinished(); });
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    return answer;
}

// A document as the client sends it: with __typename in every selection set.
QByteArray requestBody(const QString &document, const QJsonObject &variables)
{
    // Adds `__typename` as the client does, so the recorded answers carry the fields the client's
    // documents expect. The body is sent as compact JSON.
    GraphQL::ParseResult parsed = GraphQL::parse(document);
    GraphQL::addTypename(parsed.document);
    return QJsonDocument(QJsonObject{{"operationName", QJsonValue::Null}, {"variables", variables},
                                     {"query", GraphQL::print(parsed.document)}})
        .toJson(QJsonDocument::Compact);
}

struct Services {
    QProcess process;
    QString base;

    bool start()
    {
        // Port 0 leaves the choice of port to the services, which then print the address they
        // listen on.
        process.start(QStringLiteral(SERVICES_BIN), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                                     QStringLiteral(DEMO_MEDIA_DIR)});
        QByteArray out;
        // Reads stdout until a newline arrives or 10 s pass with no output.
        while (!out.contains('\n') && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        const qsizetype at = out.indexOf("listening on ");
        if (at < 0)
            return false;
        base = QString::fromUtf8(out.mid(at + 13).split('\n').first().trimmed());
        return true;
    }
    ~Services()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
};

// The demo settings with every address on the started services.
QJsonObject settingsFor(const QString &base)
{
    QFile file(QStringLiteral(DEMO_CONFIG));
    file.open(QIODevice::ReadOnly);
    // The demo's fixed address is replaced as text before parsing, so every address in it points
    // at the started services.
    const QByteArray text = file.readAll().replace("http://127.0.0.1:8947", base.toUtf8());
    QJsonObject settings = QJsonDocument::fromJson(text).object();
    settings.insert(QStringLiteral("libraryFolders"), QJsonArray());
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    return settings;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

double median(QList<double> values)
{
    // Six counted rounds give index 3, the upper of the two middle values.
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Prints the median with its range. A goal of 0 means no met/MISSED verdict.
void report(const char *what, const QList<double> &values, double goal = 0)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-44s median %7.1f ms  (%.1f–%.1f)", what, median(values), *low, *high);
    if (goal > 0)
        std::printf("  goal <= %.0f  %s", goal, median(values) <= goal ? "met" : "MISSED");
    std::printf("\n");
}
}

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before the application is built, so settings, store and cache start empty in the
    // temporary home.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name)).toUtf8());
    // No keyring: the token stays in this run, and nobody's keyring is touched.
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
    // Asks the services for a list of 2,000 entries before anything is recorded.
    post(network, services.base + QStringLiteral("/test/anilist/list?count=%1").arg(kEntries), QByteArray());
    const QByteArray token = post(network, services.base + QStringLiteral("/test/anilist/token"), QByteArray());
    const QString graphql = services.base + QStringLiteral("/graphql");
    // The Viewer answer is recorded and replayed as it is. Its `data.Viewer.id` gives the user for
    // the list variables.
    const QByteArray viewer = post(network, graphql, requestBody(AccountDocuments::viewer(), {}), token);
    const int userId = QJsonDocument::fromJson(viewer).object()[u"data"][u"Viewer"][u"id"].toInt();
    QList<QByteArray> chunks;
    // Chunks 1 to 4 are recorded in order, so the relay serves chunk N from `chunks[N-1]`.
    for (int chunk = 1; chunk <= kEntries / kChunk; ++chunk)
        chunks.append(post(network, graphql,
                           requestBody(AccountDocuments::mediaListCollection(),
                                       {{"userId", userId}, {"chunk", chunk}, {"perChunk", kChunk}}),
                           token));
    // The relay replays these recorded bytes, so the per-round gaps below leave out the services'
    // own serving time.
    AnswerRelay relay;
    relay.setAnswers(viewer, chunks);

    QJsonObject settings = settingsFor(services.base);
    settings.insert(QStringLiteral("anilistGraphqlUrl"), relay.url());
    AppConfig::set(settings);
    QCoro::waitFor(initInstances());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageCache(&engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ketra/qml/Main.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    // The main page is built after the window's first frame, its hidden tabs after its own.
    QObject *mainPage = nullptr;
    if (window) {
        // Waits up to 10 s for the main page and for its `tabsBuilt` flag.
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

    qint64 rowsAt = 0;
    qint64 frameAt = 0;
    // `rowsAt` keeps the first reset that brings rows. It is zeroed each round, so it marks once
    // per round.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] {
        if (model->rowCount() > 0 && rowsAt == 0)
            rowsAt = steadyNs();
    });
    // Marks the first swapped frame after the rows arrive in which the view reports a nonzero
    // count. With the basic render loop, this runs on the thread that takes the stamps.
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (rowsAt != 0 && frameAt == 0 && entries->property("count").toInt() > 0)
            frameAt = steadyNs();
    });

    AnilistAccount *account = AnilistAccount::instance();
    QList<double> ours, lastToFrame, lastToRows, rowsToFrame, total;
    for (int round = 0; round < kRounds; ++round) {
        // Forgetting the account and waiting for an empty model keeps the previous round's rows
        // from setting `rowsAt`.
        QCoro::waitFor(account->forget());
        waitUntil([&] { return model->rowCount() == 0; });
        QCoreApplication::processEvents();
        // Cleared before sign-in, so the exchanges hold only this round's requests.
        relay.clear();
        rowsAt = frameAt = 0;
        account->signInWithToken(QString::fromUtf8(token));
        if (!waitUntil([&] { return frameAt != 0; })) {
            std::fprintf(stderr, "round %d: the Library tab never showed the rows\n", round);
            return 1;
        }
        QList<AnswerRelay::Exchange> lists;
        for (const AnswerRelay::Exchange &exchange : relay.exchanges()) {
            if (exchange.operation == QLatin1String("MediaListCollection"))
                lists.append(exchange);
        }
        // Expects four list requests and `2000 / 6 + 1` = 334 rows in the model.
        if (lists.size() != kEntries / kChunk || model->rowCount() != kEntries / 6 + 1) {
            std::fprintf(stderr, "round %d: %lld list requests, %d rows\n", round, static_cast<long long>(lists.size()),
                         model->rowCount());
            return 1;
        }
        // Sums, for chunks 2 to 4, the time from the previous chunk's answer to that chunk's
        // request: three gaps in all.
        qint64 between = 0;  // our work between an answer and the next request
        for (qsizetype i = 1; i < lists.size(); ++i)
            between += lists.at(i).arrivedNs - lists.at(i - 1).answeredNs;
        // The first round warms caches. Its checks run, but it adds no samples.
        if (round == 0)
            continue;
        const qint64 last = lists.last().answeredNs;
        // Our time is the gaps plus the span from the last answer to the frame. For example, gaps
        // of 20, 25 and 30 ms plus 180 ms give 255 ms, within the 300 ms goal.
        ours << ms(between + frameAt - last);
        lastToFrame << ms(frameAt - last);
        lastToRows << ms(rowsAt - last);
        rowsToFrame << ms(frameAt - rowsAt);
        // Measured from the first request's arrival, so it also counts the time the relay takes to
        // serve the answers.
        total << ms(frameAt - lists.first().arrivedNs);
    }
    std::printf("Library tab, %d entries in %d chunks, %d rounds\n", kEntries, kEntries / kChunk, kRounds - 1);
    report("answers to first frame (our time, all chunks)", ours, kGoalMs);
    report("last answer to first frame", lastToFrame);
    report("  last answer to rows in the model", lastToRows);
    report("  rows in the model to first frame", rowsToFrame);
    report("first request to first frame (with serving)", total);
    // Leaves no signed-in account behind in the temporary store.
    QCoro::waitFor(account->forget());
    return 0;
}
