// Scrolls the season grid through 500 loaded cards, one fixed step a frame, beside two plain
// GridViews with the same cells: one of bare rectangles (the old baseline) and one whose delegates
// show the same cover pictures with a plain Image (the baseline of the goal: the work every client
// must do). Each scene runs in its own child process, in turn. Prints the median and 95th
// percentile frame time and the memory per 100 cards. Run under a display (make bench uses Xvfb at
// 1280×800).
#include "net/image_cache.h"
#include "pages/media_list_model.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>
#include <memory>
#include <cstdio>

// Links in the statically built QML plugin, so that the `import Ketra` in every scene source
// resolves and `CardGrid`, `Theme`, `CardGridRule` and `Records` exist.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// Sets the number of records in the model and the number of covers served. It is also the divisor
// of the memory figure: 500 cards makes the growth in MB divided by 5.
constexpr int kCards = 500;
constexpr qreal kStep = 24;  // units scrolled per frame

// Reads the resident set size in kB from the VmRSS line of /proc/self/status. Given "VmRSS:
// 12345 kB", `mid(6)` and `trimmed` leave "12345 kB", and the first word is 12345. It answers -1
// when the file cannot be opened or has no such line.
long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// A cover as the catalogue's "large" size: 230 × 326 JPEG, different for every card.
QByteArray coverJpeg(int n)
{
    // The hue moves 37 degrees per card, modulo 360, so neighbouring covers differ. For example, n
    // = 3 gives hues 111 and 231. The card's number is drawn in the centre.
    QImage image(230, 326, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 230, 326);
    gradient.setColorAt(0, QColor::fromHsv((n * 37) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(64);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    painter.end();
    // Encodes the cover to JPEG at quality 85 into memory, so the server answers without touching
    // the disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Serves every cover, encoded beforehand, from a server living in `thread`; answers its port.
quint16 startCoverServer(QThread *thread)
{
    // Every cover is encoded before the server starts, so encoding costs nothing during the
    // scroll. The list is shared because the route handler keeps a copy of the pointer after this
    // function returns.
    auto covers = std::make_shared<QList<QByteArray>>();
    for (int i = 0; i < kCards; ++i)
        covers->append(coverJpeg(i));
    // The server is created here and then moved to the serving thread, which deletes it when that
    // thread finishes. The thread must already be running, because the blocking call below waits
    // for its event loop.
    auto *server = new QHttpServer;
    server->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, server, &QObject::deleteLater);
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server,
        [&port, covers, server] {
            // A request for "/cover/17.jpg" gives the argument "17.jpg". The part before the dot
            // is 17, which selects cover 17. An index past the list gets an empty body, and a
            // non-numeric one reads as 0.
            server->route(QStringLiteral("/cover/<arg>"), [covers](const QString &file) {
                return QHttpServerResponse("image/jpeg", covers->value(file.section(QLatin1Char('.'), 0, 0).toInt()));
            });
            // Port 0 lets the system choose a free port. Because the connection is blocking,
            // `port` is set before `startCoverServer` returns it.
            port = server->listen(QHostAddress::LocalHost, 0);
        },
        Qt::BlockingQueuedConnection);
    return port;
}

// Builds `kCards` records with ids from 1000 upward and average scores cycling through 50..99.
// Each cover URL matches the server's route.
QJsonArray records(const QString &coverBase)
{
    QJsonArray out;
    for (int i = 0; i < kCards; ++i) {
        out.append(QJsonObject{
            {QStringLiteral("id"), 1000 + i},
            {QStringLiteral("title"), QJsonObject{{QStringLiteral("native"), QStringLiteral("Demo title number %1 of the season").arg(i)}}},
            {QStringLiteral("coverImage"), QJsonObject{{QStringLiteral("large"), coverBase + QStringLiteral("/cover/%1.jpg").arg(i)}}},
            {QStringLiteral("averageScore"), 50 + i % 50}});
    }
    return out;
}

// Creates the card grid under test. Its objectName "grid" is how `runScene` finds the item it
// scrolls.
const char *kCardsScene = R"(
import QtQuick
import Ketra
Rectangle {
    color: Theme.pageBackground
    CardGrid { objectName: "grid"; anchors.fill: parent; headerHeight: 136; footerHeight: 88; model: benchModel }
})";

// A plain GridView with the card grid's cells, whose delegate is `delegate`.
QByteArray plainGridScene(const QByteArray &delegate)
{
    // Builds a plain grid that copies the card grid's cells: 16 units of margin on each side,
    // columns and tile width from the same `CardGridRule` calls, and a cell height of tileWidth /
    // 0.56 plus 8. The delegate text is spliced in as given.
    return R"(
import QtQuick
import Ketra
Rectangle {
    color: Theme.pageBackground
    GridView {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        readonly property real innerWidth: width - 32
        readonly property int columns: CardGridRule.columns(innerWidth, 150, 8)
        readonly property real tileWidth: CardGridRule.tileWidth(innerWidth, columns, 8)
        leftMargin: 16
        cellWidth: tileWidth + 8
        cellHeight: tileWidth / 0.56 + 8
        model: benchModel
        header: Item { width: grid.width; height: 144 }
        footer: Item { width: grid.width; height: 88 }
        delegate: )" + delegate + R"(
    }
})";
}

// The old baseline: bare rectangles.
const QByteArray kBareDelegate = R"(Rectangle { width: grid.tileWidth; height: grid.cellHeight - 8; color: "#6668AB" })";

// The baseline of the goal: each record's cover with a plain Image, nothing else.
const QByteArray kCoverDelegate = R"(Image {
            required property var record
            width: grid.tileWidth
            height: grid.cellHeight - 8
            source: Records.image(record, true)
            sourceSize: Qt.size(Math.ceil(width), Math.ceil(height))
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        })";

// "cards" gives the card grid and "covers" gives the cover delegate. Any other name, "bare"
// included, gives bare rectangles.
QByteArray sceneSource(const QString &scene)
{
    if (scene == QLatin1String("cards"))
        return kCardsScene;
    return plainGridScene(scene == QLatin1String("covers") ? kCoverDelegate : kBareDelegate);
}

// Holds one child run's results. The -1 and 0 defaults remain when the child printed no result
// line.
struct Figures {
    double medianMs = -1;
    double p95Ms = -1;
    double per100Mb = -1;
    int frames = 0;
};

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(p * (values.size() - 1) + 0.5)));
}

// One scene in this process: prints "result <median> <p95> <per100MB> <frames>".
int runScene(const QString &scene)
{
    // The covers come from a server in its own thread, as from a remote host: encoding or serving
    // them must not take time from the frames being measured.
    QThread serverThread;
    // Started before the server is made, for the blocking call in `startCoverServer`.
    serverThread.start();
    const quint16 port = startCoverServer(&serverThread);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    MediaListModel model;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageCache(view.engine());
    // The scene first loads with no model, so the settle time and the baseline memory below
    // exclude the cards.
    view.rootContext()->setContextProperty(QStringLiteral("benchModel"), QVariant::fromValue<QObject *>(nullptr));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    QQmlComponent component(view.engine());
    component.setData(sceneSource(scene), QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
    // The root is built from a component rather than by `setSource`, so it is parented and sized
    // by hand. `SizeRootObjectToView` applies only to the view's own root.
    auto *root = qobject_cast<QQuickItem *>(component.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(view.contentItem());
    root->setSize(QSizeF(1280, 800));
    view.show();
    // One second lets startup and the first frames finish before memory is sampled.
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();

    // Taken before the records are loaded, so after − before is the cost of the 500 cards and
    // their pictures.
    const long before = rssKb();
    model.replace(records(base));
    view.rootContext()->setContextProperty(QStringLiteral("benchModel"), &model);
    QQuickItem *grid = root->findChild<QQuickItem *>(QStringLiteral("grid"));
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    QList<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    bool done = false;
    // Each swap records the time since the previous swap (the first swap only sets `last`), then
    // moves down `kStep` and asks for the next frame, so frames run back to back. The end is the
    // largest contentY. For example, with originY 0, contentHeight 20000 and height 800 the end is
    // 19200, which is about 800 steps.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            intervals.append((now - last) / 1e6);
        last = now;
        const qreal end = grid->property("originY").toReal() + grid->property("contentHeight").toReal() - grid->height();
        const qreal next = grid->property("contentY").toReal() + kStep;
        if (next >= end) {
            done = true;
            return;
        }
        grid->setProperty("contentY", next);
        view.update();
    });
    // Starts at the top of the content, header included.
    grid->setProperty("contentY", grid->property("originY").toReal());
    view.update();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The 1.5 s wait lets the last cover downloads count in the memory figure.
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);  // the last pictures arrive
    settle.exec();
    const long after = rssKb();
    serverThread.quit();
    serverThread.wait();
    // `runChild` parses this format. The memory term is growth in kB / 1024 / 5; for example,
    // 40960 kB becomes 8 MB per 100 cards.
    std::printf("result %.3f %.3f %.2f %lld\n", percentile(intervals, 0.5), percentile(intervals, 0.95),
                (after - before) / 1024.0 / (kCards / 100.0), static_cast<long long>(intervals.size()));
    return 0;
}

// Runs this same executable with --scene in a child process and reads back its result line. It
// waits at most 300 s. Without a result line it prints the child's stderr and answers the default
// `Figures`.
Figures runChild(const QString &scene, const QString &home)
{
    static int serial = 0;
    // Every run starts with an empty picture cache, as a first start does.
    const QString dir = QStringLiteral("%1/%2-%3").arg(home, scene).arg(++serial);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir + QStringLiteral("/cache"));
    // The basic render loop renders on the GUI thread, so frameSwapped and the contentY steps
    // share one thread.
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scene"), scene});
    child.waitForFinished(300000);
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("result ")) {
            const QList<QByteArray> parts = line.split(' ');
            return {parts.value(1).toDouble(), parts.value(2).toDouble(), parts.value(3).toDouble(), parts.value(4).toInt()};
        }
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(scene), child.readAllStandardError().constData());
    return {};
}
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // This is the child's path. Without --scene, the process is the parent that runs the scenes.
    if (args.size() >= 3 && args.at(1) == QLatin1String("--scene"))
        return runScene(args.at(2));

    // The first argument is the number of runs, 3 by default. A non-numeric argument reads as 0
    // runs, and every median then prints -1.
    const int runs = args.size() > 1 ? args.at(1).toInt() : 3;
    QTemporaryDir home;
    const QStringList scenes{QStringLiteral("bare"), QStringLiteral("covers"), QStringLiteral("cards")};
    QHash<QString, QList<Figures>> figures;
    // Each run goes through bare, covers and cards in turn, so drift in the machine's load touches
    // all three.
    for (int i = 0; i < runs; ++i) {
        for (const QString &scene : scenes)
            figures[scene].append(runChild(scene, home.path()));
        const Figures &bare = figures[QStringLiteral("bare")].last();
        const Figures &covers = figures[QStringLiteral("covers")].last();
        const Figures &cards = figures[QStringLiteral("cards")].last();
        std::printf("run %d: bare %.2f/%.2f ms %.2f MB, covers %.2f/%.2f ms %.2f MB, cards %.2f/%.2f ms %.2f MB (%d frames)\n",
                    i + 1, bare.medianMs, bare.p95Ms, bare.per100Mb, covers.medianMs, covers.p95Ms, covers.per100Mb,
                    cards.medianMs, cards.p95Ms, cards.per100Mb, cards.frames);
    }
    // Collects one field of every run of a scene through a pointer to member, then takes its
    // median. With 3 runs that is the middle value (index 1).
    auto median = [&](const QString &scene, double Figures::*field) {
        QList<double> values;
        for (const Figures &f : figures[scene])
            values.append(f.*field);
        return percentile(values, 0.5);
    };
    std::printf("season grid, %d cards, %g units a frame, medians of %d runs\n", kCards, kStep, runs);
    for (const auto &[scene, label] : {std::pair{"bare", "bare grid  "}, std::pair{"covers", "cover grid "}, std::pair{"cards", "card grid  "}}) {
        const QString name = QString::fromLatin1(scene);
        std::printf("  %s frame median %.2f ms  p95 %.2f ms  memory %.2f MB per 100 cards\n", label,
                    median(name, &Figures::medianMs), median(name, &Figures::p95Ms), median(name, &Figures::per100Mb));
    }
    // The ratio goal holds if, say, the cards p95 is 20 ms against a covers p95 of 16 ms, which is
    // exactly 1.25. Both goals are only printed, and the exit code is 0 either way.
    const double cardsP95 = median(QStringLiteral("cards"), &Figures::p95Ms);
    std::printf("  p95 ratio to the cover grid %.2f (goal <= 1.25)\n", cardsP95 / median(QStringLiteral("covers"), &Figures::p95Ms));
    std::printf("  p95 ratio to the bare grid %.2f (the old baseline)\n", cardsP95 / median(QStringLiteral("bare"), &Figures::p95Ms));
    std::printf("  memory goal < 50 MB per 100 cards\n");
    return 0;
}
