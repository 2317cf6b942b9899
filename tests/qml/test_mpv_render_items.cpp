#include "playback/mpv_gl_item.h"
#include "playback/mpv_player.h"
#include "playback/mpv_software_item.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTest>
#include <dlfcn.h>
#include <memory>

namespace {
// Share of pixels that are not near black.
double litShare(const QImage &image)
{
    qsizetype lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 24;
    }
    return double(lit) / double(image.width() * image.height());
}

// One render item of either kind, seen through what both have.
struct RenderItem {
    QQuickItem *item = nullptr;
    std::function<void(MpvPlayer *)> setPlayer;
};

RenderItem makeItem(const QString &kind, QQuickItem *parent)
{
    if (kind == QLatin1String("opengl")) {
        auto *item = new MpvGlItem(parent);
        return {item, [item](MpvPlayer *p) { item->setPlayer(p); }};
    }
    auto *item = new MpvSoftwareItem(parent);
    return {item, [item](MpvPlayer *p) { item->setPlayer(p); }};
}
}

// Under Xvfb the scene graph runs on OpenGL and both items are drawn; without a display the
// software scene graph runs and only the software item can draw.
class TestMpvRenderItems : public QObject
{
    Q_OBJECT
    ServicesProcess *m_services = nullptr;

    void kinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("software") << QStringLiteral("software");
        QTest::newRow("opengl") << QStringLiteral("opengl");
    }

    static bool skipKind(const QString &kind)
    {
        return kind == QLatin1String("opengl") && QGuiApplication::platformName() != QLatin1String("xcb");
    }

    MpvPlayer *newPlayer(QObject *parent)
    {
        return new MpvPlayer(m_services->baseUrl() + QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"),
                             MpvPlayer::Output::RenderItem, parent);
    }

private slots:
    void initTestCase()
    {
        m_services = new ServicesProcess();
        QVERIFY(m_services->isRunning());
        // Mesa unloads its software driver when the last GL context goes; its few blocks then
        // show in the leak report at exit without a library name to suppress them by.
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    }

    void cleanupTestCase() { delete m_services; }

    void drawsTheStreamAndLetsGoOfIt_data() { kinds(); }
    void drawsTheStreamAndLetsGoOfIt()
    {
        QFETCH(QString, kind);
        if (skipKind(kind))
            QSKIP("no OpenGL without a display");
        QQuickWindow window;
        window.resize(320, 180);
        RenderItem render = makeItem(kind, window.contentItem());
        render.item->setSize(QSizeF(320, 180));
        window.show();
        std::unique_ptr<MpvPlayer> player(newPlayer(nullptr));
        QVERIFY(!player->opened());  // it waits for its render item
        render.setPlayer(player.get());
        // Opened, it shows only from its first frame drawn on.
        QVERIFY(TestEnv::waitFor([&] { return player->opened(); }, 20000));
        QCOMPARE(player->showing(), player->renderedFrames() > 0);
        QVERIFY(TestEnv::waitFor([&] { return player->renderedFrames() > 3 && player->position() > 0.5; }, 20000));
        QVERIFY(player->showing());
        const QImage frame = window.grabWindow();
        if (qEnvironmentVariableIsSet("KETRA_SHOT_DIR"))
            frame.save(qEnvironmentVariable("KETRA_SHOT_DIR") + u'/' + kind + QStringLiteral("_item.png"));
        QVERIFY2(litShare(frame) > 0.5, "the video frame is mostly black");
        // The test picture upright and in its colours: the dark time box at the top left,
        // the red bar down the left edge, the green one next to it.
        const QImage scaled = frame.scaled(320, 180);
        QVERIFY(qGray(scaled.pixel(2, 10)) < 60);
        const QRgb red = scaled.pixel(25, 165), green = scaled.pixel(80, 165);
        QVERIFY2(qRed(red) > 180 && qGreen(red) < 80 && qBlue(red) < 80, "red bar not where it belongs");
        QVERIFY2(qGreen(green) > 180 && qRed(green) < 80 && qBlue(green) < 80, "green bar not where it belongs");

        render.setPlayer(nullptr);
        QVERIFY(TestEnv::waitFor([&] { return litShare(window.grabWindow()) < 0.01; }));
        // The item let go of the core, so the player's release ends it.
        const std::weak_ptr<MpvHandle> core = player->handle();
        const auto released = TestEnv::run([](MpvPlayer *p) -> QCoro::Task<bool> {
            co_await p->release();
            co_return true;
        }(player.get()));
        QVERIFY(std::holds_alternative<bool>(released));
        QVERIFY(core.expired());
    }

    // The mini player takes the video into its own window and gives it back; the core drops the
    // video track when the first item lets go and must take it up again in the second, even in
    // the first second of the stream, where taking a track up again reads from before its start.
    void videoMovesToAnItemOfAnotherWindowAndGoesOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("at");
        for (const char *kind : {"software", "opengl"}) {
            QTest::addRow("%s, at the first frame", kind) << QString::fromLatin1(kind) << 0.0;
            QTest::addRow("%s, two seconds in", kind) << QString::fromLatin1(kind) << 2.0;
        }
    }

    void videoMovesToAnItemOfAnotherWindowAndGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(double, at);
        if (skipKind(kind))
            QSKIP("no OpenGL without a display");
        QQuickWindow first, second;
        for (QQuickWindow *window : {&first, &second}) {
            window->resize(160, 90);
            window->show();
        }
        RenderItem from = makeItem(kind, first.contentItem());
        RenderItem to = makeItem(kind, second.contentItem());
        from.item->setSize(QSizeF(160, 90));
        to.item->setSize(QSizeF(160, 90));
        std::unique_ptr<MpvPlayer> player(newPlayer(nullptr));
        from.setPlayer(player.get());
        QVERIFY(TestEnv::waitFor([&] { return player->renderedFrames() > 0 && player->position() >= at; }, 20000));
        from.setPlayer(nullptr);
        to.setPlayer(player.get());
        const double moved = player->position();
        const int frames = player->renderedFrames();
        QVERIFY2(TestEnv::waitFor([&] { return player->ended() || (player->renderedFrames() > frames + 10 && player->position() > moved + 1.5); }, 20000),
                 qPrintable(QStringLiteral("moved at %1 s, now at %2 s, %3 frames since").arg(moved).arg(player->position()).arg(player->renderedFrames() - frames)));
        QVERIFY2(!player->ended(), qPrintable(QStringLiteral("the stream ended at %1 s after the move at %2 s").arg(player->position()).arg(moved)));
        QVERIFY(!player->paused());
        QVERIFY(player->position() < 10);
    }

    // The mini player's window may take up the video before the main window's item has let go
    // (that one lets go at its window's next sync): the new item waits for the core's one render
    // context instead of asking libmpv for a second, which it refuses.
    void anItemWaitsForTheRenderContextOfItsCore_data() { kinds(); }
    void anItemWaitsForTheRenderContextOfItsCore()
    {
        QFETCH(QString, kind);
        if (skipKind(kind))
            QSKIP("no OpenGL without a display");
        static QStringList logged;
        logged.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("ketra.player.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            logged.append(text);
        });
        QQuickWindow first, second;
        for (QQuickWindow *window : {&first, &second}) {
            window->resize(160, 90);
            window->show();
        }
        RenderItem from = makeItem(kind, first.contentItem());
        RenderItem to = makeItem(kind, second.contentItem());
        from.item->setSize(QSizeF(160, 90));
        to.item->setSize(QSizeF(160, 90));
        std::unique_ptr<MpvPlayer> player(newPlayer(nullptr));
        from.setPlayer(player.get());
        QVERIFY(TestEnv::waitFor([&] { return player->renderedFrames() > 0; }, 20000));
        // The new window first, as the mini player comes; a few frames of both windows pass.
        to.setPlayer(player.get());
        for (int i = 0; i < 4; ++i) {
            QVERIFY(QTest::qWaitForWindowExposed(&second));
            second.update();
            QCoreApplication::processEvents();
        }
        from.setPlayer(nullptr);
        const int frames = player->renderedFrames();
        QVERIFY(TestEnv::waitFor([&] { return player->renderedFrames() > frames + 10; }, 20000));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(!line.contains(QLatin1String("render context could not be made")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("already a mpv_render_context")), qPrintable(line));
        }
    }

    void itemAndPlayerMayGoInEitherOrder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("itemFirst");
        QTest::newRow("software, item first") << QStringLiteral("software") << true;
        QTest::newRow("software, player first") << QStringLiteral("software") << false;
        QTest::newRow("opengl, item first") << QStringLiteral("opengl") << true;
        QTest::newRow("opengl, player first") << QStringLiteral("opengl") << false;
    }

    void itemAndPlayerMayGoInEitherOrder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, itemFirst);
        if (skipKind(kind))
            QSKIP("no OpenGL without a display");
        auto window = std::make_unique<QQuickWindow>();
        window->resize(160, 90);
        RenderItem render = makeItem(kind, window->contentItem());
        render.item->setSize(QSizeF(160, 90));
        window->show();
        MpvPlayer *player = newPlayer(nullptr);
        render.setPlayer(player);
        QVERIFY(TestEnv::waitFor([&] { return player->renderedFrames() > 0; }, 20000));
        const std::weak_ptr<MpvHandle> core = player->handle();
        if (itemFirst) {
            delete render.item;
            QVERIFY(TestEnv::waitFor([&] { return player->renderedFrames() > 0 && player->position() > 0.2; }));
            delete player;
        } else {
            // The item's render context goes first, then the core.
            delete player;
            window->update();
            QVERIFY(TestEnv::waitFor([&] { return core.expired(); }));
        }
        window.reset();
        QVERIFY(core.expired());
    }
};

KETRA_TEST_MAIN(TestMpvRenderItems, .displayGraphics = true)

#include "test_mpv_render_items.moc"
