/*
 * Builds each shared QML widget of the Ketra module from a short QML snippet and checks how it
 * looks and behaves. Scene gives each snippet its own engine and a 480×640 window, with the
 * QtQuick and Ketra imports put in front of it. The helpers supply the rest. Loads hands
 * Loading2Load loads that end only when the test says so. jsString turns text into a literal for a
 * snippet. SchemeCatcher records opens of a non-web scheme next to UrlCatcher for web ones, and
 * LocalServer shows whether a picture was fetched. The tests look items up by objectName and
 * compare their properties with worked numbers.
 */
#include "support/local_server.h"
#include "support/quick_items.h"
#include "support/test_env.h"
#include "support/url_catcher.h"
#include "support/test_main.h"
#include "widgets/pending_load.h"
#include "widgets/scalable_tap_rule.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Links the statically built Ketra QML module so that the snippets can import it.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// Loads for Loading2Load that end when the test says so.
class Loads : public QObject
{
    Q_OBJECT
public:
    // Counts calls to load, so the test can see the first load when the widget is built and the
    // second when it retries.
    int started = 0;
    // Each call starts a new PendingLoad whose task waits for the next finished signal, so one
    // finish ends every load still waiting.
    Q_INVOKABLE PendingLoad *load()
    {
        ++started;
        return PendingLoad::start(follow(), this);
    }
    // With false, the waiting task throws, and the test then expects the error view.
    void finish(bool ok) { emit finished(ok); }

signals:
    void finished(bool ok);

private:
    QCoro::Task<> follow()
    {
        // Awaiting the signal returns its bool argument.
        const bool ok = co_await qCoro(this, &Loads::finished);
        if (!ok)
            throw std::runtime_error("schedule failed");
    }
};

// `text` as a JavaScript string literal.
QByteArray jsString(const QString &text)
{
    // A compact JSON array of one string, with the brackets cut off, leaves a quoted and escaped
    // string: a"b becomes ["a\"b"], which gives "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Takes the addresses of one scheme that is not the web's, as a desktop handler would.
class SchemeCatcher : public QObject
{
    Q_OBJECT
public:
    // Registers the open slot as the handler for this scheme; the destructor unregisters it so no
    // handler is left pointing at a destroyed object.
    explicit SchemeCatcher(const QString &scheme)
        : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
    }
    ~SchemeCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    // Every address handed to this scheme, in order of arrival.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
private:
    QString m_scheme;
};

// A window with one QML scene made from `source`.
struct Scene {
    // Members are destroyed in reverse order, so the root item goes first, then the window, then
    // the engine that made it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QString errors;

    explicit Scene(const QByteArray &source, QObject *context = nullptr)
    {
        // The path where the statically built module's QML files are found.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Only when an object is given is it visible to the snippet as fixture; the Loading2Load
        // snippet calls fixture.load().
        if (context)
            engine.rootContext()->setContextProperty(QStringLiteral("fixture"), context);
        QQmlComponent component(&engine);
        // Compiles the snippet as if it came from that address.
        component.setData("import QtQuick\nimport Ketra\n" + source, QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        QObject *made = component.create();
        // Read right after create, so when creation fails, root stays null and errors says why for
        // QVERIFY2.
        errors = component.errorString();
        // The root takes ownership; a top-level object that is not an item leaves root null.
        root.reset(qobject_cast<QQuickItem *>(made));
        window.resize(480, 640);
        // The window is only shown when something was built; a failed exposure is added to errors
        // and not reported as a failure here.
        if (root) {
            root->setParentItem(window.contentItem());
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                errors += QStringLiteral("window not exposed");
        }
    }
    // Searches only the root's descendants by objectName, so root must not be null.
    [[nodiscard]] QQuickItem *find(const char *name) const { return root->findChild<QQuickItem *>(QString::fromLatin1(name)); }
};
}

class TestWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Every shared component builds from its inputs without a QML error.
    void componentsBuild_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::newRow("RippleTap") << QByteArray("RippleTap { width: 40; height: 40; circular: true; Text { text: \"x\" } }");
        QTest::newRow("ScalableRippleTap") << QByteArray("ScalableRippleTap { width: 40; height: 40; color: \"transparent\" }");
        QTest::newRow("SmallCircleButton") << QByteArray("SmallCircleButton { icon: \"search\" }");
        QTest::newRow("CircleBackButton") << QByteArray("CircleBackButton {}");
        QTest::newRow("PinedHeader") << QByteArray("PinedHeader { width: 400; title: \"TRENDING NOW\"; showFilter: true }");
        QTest::newRow("Loading2Load") << QByteArray("Loading2Load { width: 100; height: 100 }");
        QTest::newRow("ErrorView") << QByteArray("ErrorView {}");
        QTest::newRow("LoadingView") << QByteArray("LoadingView {}");
        QTest::newRow("EmptyAppBar") << QByteArray("EmptyAppBar { color: \"white\" }");
        QTest::newRow("trailing spacer") << QByteArray("SliverSizedBoxH80WithNavBarHeight {}");
        QTest::newRow("BuildFailureView") << QByteArray("BuildFailureView { width: 300; height: 200; error: \"e\"; stack: \"s\" }");
        QTest::newRow("Spinner") << QByteArray("Spinner { width: 16; height: 16 }");
        QTest::newRow("RefreshWrapper") << QByteArray("RefreshWrapper { width: 200; height: 200 }");
    }

    void componentsBuild()
    {
        // A row passes when create returns an item without an error.
        QFETCH(QByteArray, source);
        Scene scene(source);
        QVERIFY2(scene.root, qPrintable(scene.errors));
    }

    // Descriptions fetch none of their pictures, in either text format. The plain Text rows are
    // the control: the same HTML there does fetch, so the check can see a fetch.
    void descriptionsFetchNoPictures_data()
    {
        QTest::addColumn<QByteArray>("component");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("fetches");
        QTest::newRow("description, styled text") << QByteArray("DescriptionText { html") << QByteArray("Text.StyledText") << false;
        QTest::newRow("description, rich text") << QByteArray("DescriptionText { html") << QByteArray("Text.RichText") << false;
        QTest::newRow("plain Text, styled text") << QByteArray("Text { text") << QByteArray("Text.StyledText") << true;
        QTest::newRow("plain Text, rich text") << QByteArray("Text { text") << QByteArray("Text.RichText") << true;
    }

    void descriptionsFetchNoPictures()
    {
        QFETCH(QByteArray, component);
        QFETCH(QByteArray, format);
        QFETCH(bool, fetches);
        LocalServer server;
        // The two pictures are written in different forms: lower case with double quotes and
        // sizes, then upper case with a line break, single quotes and a closing slash. A filter
        // that catches only one form would be seen.
        const QString html = QStringLiteral("<p>Before <img src=\"%1\" width=20 height=20> between <IMG\nSRC='%2'/> after</p>")
                                 .arg(server.url(QStringLiteral("/a.png")), server.url(QStringLiteral("/b.png")));
        // For example, DescriptionText { html: "<p>Before …"; width: 300; textFormat:
        // Text.StyledText }.
        Scene scene(component + ": " + jsString(html) + "; width: 300; textFormat: " + format + " }");
        QVERIFY2(scene.root, qPrintable(scene.errors));
        (void)scene.window.grabWindow();
        // A fetching row waits for any request to reach the server; a non-fetching row must show
        // none from seenBeforeMark.
        if (fetches)
            QVERIFY(TestEnv::waitFor([&] { return !server.seen().isEmpty(); }));
        else
            QCOMPARE(server.seenBeforeMark().size(), 0);
        // The words between the pictures are still in the text.
        QVERIFY(scene.root->property("text").toString().contains(QStringLiteral("between")));
    }

    // The details sheet opens a description's links only as web addresses, in the browser.
    void detailsSheetOpensOnlyWebLinks()
    {
        Scene scene("Item { width: 480; height: 640\n"
                    "  DetailsSheet { objectName: \"sheet\"; title: \"T\"; description: \"<a href='x'>x</a>\" } }");
        QVERIFY2(scene.root, qPrintable(scene.errors));
        QObject *sheet = scene.root->findChild<QObject *>(QStringLiteral("sheet"));
        // The sheet is opened by calling its method; the description item is only looked for after
        // that.
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QQuickItem *description = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            description = QuickItems::findItem(scene.window.contentItem(), QStringLiteral("description"));
            return description && description->isVisible();
        }));
        UrlCatcher web;
        // Both catchers exist before any link is activated, so an open of either kind is recorded.
        SchemeCatcher other(QStringLiteral("ketra-test"));
        for (const char *link : {"ketra-test:open-me", "https://127.0.0.1/page"})
            QVERIFY(QMetaObject::invokeMethod(description, "linkActivated", Q_ARG(QString, QString::fromLatin1(link))));
        QCOMPARE(other.opened, QList<QUrl>());
        // Only the https address reaches the browser handler, and the custom scheme reaches
        // nobody.
        QCOMPARE(web.opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/page"))});
    }

    void sizesOfTheRoundButtons()
    {
        Scene scene("Row { SmallCircleButton { objectName: \"small\"; icon: \"search\" } CircleBackButton { objectName: \"back\" } }");
        QVERIFY2(scene.root, qPrintable(scene.errors));
        // The two buttons have fixed widths of 32 and 36.
        QCOMPARE(scene.find("small")->width(), 32.0);
        QCOMPARE(scene.find("back")->width(), 36.0);
    }

    // Scrolled by half its collapse range, a header shows its title at 22, 39 units higher.
    void pinnedHeaderCollapses_data()
    {
        QTest::addColumn<qreal>("scrolled");
        QTest::addColumn<qreal>("t");
        QTest::addColumn<qreal>("titleSize");
        QTest::addColumn<qreal>("titleY");
        QTest::addColumn<qreal>("height");
        // The rows fit t = scrolled / 76 clamped to 0..1, a height of 136 − 76t, a title size of
        // 24 − 4t and a title y of 96 − 78t. For 38: t = 0.5, height 98, size 22, y 57. For 600
        // and −40, the clamp gives 1 and 0.
        QTest::newRow("open") << 0.0 << 0.0 << 24.0 << 96.0 << 136.0;
        QTest::newRow("half") << 38.0 << 0.5 << 22.0 << 57.0 << 98.0;
        QTest::newRow("collapsed") << 76.0 << 1.0 << 20.0 << 18.0 << 60.0;
        QTest::newRow("further down") << 600.0 << 1.0 << 20.0 << 18.0 << 60.0;
        QTest::newRow("pulled past the top") << -40.0 << 0.0 << 24.0 << 96.0 << 136.0;
    }

    void pinnedHeaderCollapses()
    {
        QFETCH(qreal, scrolled);
        QFETCH(qreal, t);
        QFETCH(qreal, titleSize);
        QFETCH(qreal, titleY);
        QFETCH(qreal, height);
        Scene scene("Item { width: 400; height: 600\n"
                    "  Flickable { id: list; objectName: \"list\"; anchors.fill: parent; contentHeight: 3000 }\n"
                    "  PinedHeader { objectName: \"header\"; width: parent.width; flickable: list; title: \"LATEST RELEASES\" } }");
        QVERIFY2(scene.root, qPrintable(scene.errors));
        // Sets the offset directly, with no flick, which also allows offsets above the top and far
        // below it.
        scene.find("list")->setProperty("contentY", scrolled);
        QQuickItem *header = scene.find("header");
        QQuickItem *title = scene.find("headerTitle");
        QCOMPARE(header->property("t").toReal(), t);
        QCOMPARE(header->height(), height);
        // The pixel size is an int, so the data value is converted before comparing.
        QCOMPARE(title->property("font").value<QFont>().pixelSize(), int(titleSize));
        QCOMPARE(title->y(), titleY);
    }

    void loading2LoadFollowsEachLoad()
    {
        Loads loads;
        Scene scene("Loading2Load { objectName: \"view\"; width: 200; height: 200\n"
                    "  load: function() { return fixture.load() }\n"
                    "  delegate: Component { Text { objectName: \"content\"; text: \"value\" } } }",
                    &loads);
        QVERIFY2(scene.root, qPrintable(scene.errors));
        // QML types get class names that begin with the type name, so the first child whose class
        // name has that prefix decides the result.
        auto visibleChild = [&](const char *type) {
            for (QQuickItem *child : scene.root->childItems()) {
                if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String(type)))
                    return child->isVisible();
            }
            return false;
        };
        // Building the view calls load once without any action from the test.
        QCOMPARE(loads.started, 1);  // building it starts the load
        QVERIFY(visibleChild("LoadingView"));
        // Fails the first load; the view must turn to its error view.
        loads.finish(false);
        QVERIFY(TestEnv::waitFor([&] { return visibleChild("ErrorView"); }));
        QVERIFY(!visibleChild("LoadingView"));

        QQuickItem *face = scene.find("errorFace");
        // Clicks the centre of the error face in window coordinates, which asks for a new load.
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, face->mapToScene(QPointF(face->width() / 2, face->height() / 2)).toPoint());
        QCOMPARE(loads.started, 2);
        // Checked without waiting, because the loading view must be back straight after the click.
        QVERIFY(visibleChild("LoadingView"));  // the retry replaces the error view at once
        QVERIFY(!visibleChild("ErrorView"));
        loads.finish(true);
        // The delegate exists only once the second load is done.
        QVERIFY(TestEnv::waitFor([&] { return scene.find("content") != nullptr; }));
        QVERIFY(!visibleChild("LoadingView"));
        // The view's current load is the second one, and it is Done.
        QCOMPARE(scene.root->property("current").value<PendingLoad *>()->status(), PendingLoad::Done);
    }

    // What waits for the first frame is built once the window has drawn it, or after the
    // fallback second when the window never draws (hidden or minimised).
    void afterFirstFrameWaitsForTheWindow_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown window") << true;
        QTest::newRow("window never shown") << false;
    }

    void afterFirstFrameWaitsForTheWindow()
    {
        QFETCH(bool, shown);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Ketra\nItem {\n"
                          "  AfterFirstFrame { id: first; objectName: \"first\"; window: parent.Window.window }\n"
                          "  Loader { active: first.passed; sourceComponent: Component { Item { objectName: \"later\" } } } }",
                          QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        QQuickWindow window;
        // Creation is split so that the root is placed in the window before completion; otherwise
        // parent.Window.window would not yet find the window, as the next check requires.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext())));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(window.contentItem());
        component.completeCreate();
        QObject *first = root->findChild<QObject *>(QStringLiteral("first"));
        QCOMPARE(first->property("window").value<QQuickWindow *>(), &window);
        // The clock starts before the first pass of events, so the elapsed time covers the whole
        // wait for the fallback.
        QElapsedTimer clock;
        clock.start();
        // One pass of events is not enough to pass, whether or not the window will be shown.
        QCoreApplication::processEvents();
        QVERIFY(!first->property("passed").toBool());
        QVERIFY(!root->findChild<QQuickItem *>(QStringLiteral("later")));
        if (shown) {
            window.resize(200, 200);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QVERIFY(TestEnv::waitFor([&] { return root->findChild<QQuickItem *>(QStringLiteral("later")) != nullptr; }));
        QVERIFY(first->property("passed").toBool());
        // When nothing draws, the wait must have lasted at least 900 ms, a margin under the
        // fallback second for timer slack.
        if (!shown)
            QVERIFY(clock.elapsed() >= 900);
    }

    void loading2LoadWithoutALoadIsEmpty()
    {
        // With no load function, every visible child must be empty.
        Scene scene("Loading2Load { width: 100; height: 100 }");
        QVERIFY2(scene.root, qPrintable(scene.errors));
        for (QQuickItem *child : scene.root->childItems())
            QVERIFY2(!child->isVisible() || child->childItems().isEmpty(), child->metaObject()->className());
    }

    // A click shrinks the target and it stays shrunk at least 200 ms after the press.
    void scalableRippleTapShrinksOnPress()
    {
        Scene scene("ScalableRippleTap { objectName: \"tap\"; width: 100; height: 100; color: \"transparent\" }");
        QVERIFY2(scene.root, qPrintable(scene.errors));
        // The tap's scale is kept in a ScalableTapRule that the item exposes as rule.
        auto *rule = scene.root->property("rule").value<ScalableTapRule *>();
        QVERIFY(rule);
        QSignalSpy tapped(scene.root.get(), SIGNAL(tapped()));
        QTest::mousePress(&scene.window, Qt::LeftButton, {}, QPoint(50, 50));
        // While the button is down, the scale is the rule's pressed value.
        QCOMPARE(rule->scale(), ScalableTapRule::kPressedScale);
        QTest::mouseRelease(&scene.window, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(tapped.count(), 1);
        // Straight after the release, the scale is either still waiting to return or already back
        // at 1.0; both are accepted.
        QVERIFY(rule->returnPending() || rule->scale() == 1.0);
        QVERIFY(TestEnv::waitFor([&] { return rule->scale() == 1.0; }));
    }

    void rippleTapWithoutActionStillTakesTheClick()
    {
        // tapEnabled is false, so the tap is not acted on but the press is still taken.
        Scene scene("RippleTap { width: 100; height: 100; tapEnabled: false }");
        QVERIFY2(scene.root, qPrintable(scene.errors));
        QSignalSpy tapped(scene.root.get(), SIGNAL(tapped()));
        QSignalSpy down(scene.root.get(), SIGNAL(tapDown()));
        QTest::mouseClick(&scene.window, Qt::LeftButton, {}, QPoint(50, 50));
        // The press is reported through tapDown while tapped never fires.
        QCOMPARE(down.count(), 1);
        QCOMPARE(tapped.count(), 0);
    }
};

// The widget tests need none of the extra start-up options the player tests use.
KETRA_TEST_MAIN(TestWidgets)

#include "test_widgets.moc"
