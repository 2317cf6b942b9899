/*
 * Tests the application root in two ways: in-process checks of the QML singletons, the stored
 * theme, the route table and the error log, and runs of the app binary or of this test binary as a
 * child, whose exit status and output are read. Several tests install a Preferences object through
 * Instances::setPreferences and put nullptr back before it goes out of scope. The child mode is
 * picked by KETRA_TEST_MAIN from the KETRA_TEST_CHILD variable, which
 * guardedHandlerLogsUncaughtErrors sets before starting the binary again. runApp is shared by the
 * command-line and settings tests and reports stderr, stdout and the exit code.
 */
#include "api/update_check.h"
#include "app/error_hooks.h"
#include "app/router.h"
#include "app/screenshots.h"
#include "core/analytics.h"
#include "core/event_bus.h"
#include "core/guard.h"
#include "core/instances.h"
#include "core/media_record.h"
#include "core/preferences.h"
#include "core/theme_manager.h"
#include "core/theme_state.h"
#include "core/toast.h"
#include "net/launchers.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>


// Links the Ketra QML module into this binary, so "import Ketra" resolves in the engines the tests
// create.
Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
// The task the child spawns: it suspends for 1 ms before throwing, so the error surfaces from a
// later turn of the event loop, after spawn() has returned, and not inside the call.
QCoro::Task<> failLater()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw KetraError(QStringLiteral("boom from a button"));
}

// Starts the app binary with the given arguments, waits up to 30 s and returns its stderr; the
// exit code goes to *status and, when out is given, stdout goes to *out. A non-empty configEnv is
// passed as KETRA_CONFIG, the environment route to the settings file. With display false the xcb
// platform is asked for with both display variables removed, so only work that needs no window can
// succeed.
QString runApp(const QStringList &arguments, int *status, const QByteArray &configEnv = {}, QString *out = nullptr,
              bool display = true)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen keeps every run headless; the no-display case below overwrites it.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!display) {
        // xcb with no display cannot connect, so any start of the GUI fails; the help and version
        // rows pass only if they answer before that.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    if (!configEnv.isEmpty())
        env.insert(QStringLiteral("KETRA_CONFIG"), QString::fromUtf8(configEnv));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(KETRA_APP_BIN), arguments);
    app.waitForFinished(30000);
    *status = app.exitCode();
    if (out)
        *out = QString::fromUtf8(app.readAllStandardOutput());
    return QString::fromUtf8(app.readAllStandardError());
}
}

// Each private slot is one QTest case; a slot ending in _data supplies rows to the slot of the
// same name without the suffix.
class TestAppRoot : public QObject
{
    Q_OBJECT

private slots:
    // QML's singletons are the very objects the C++ side signals on and calls: a second instance
    // made by QML would hear nothing (toasts never shown, a screenshot without its window).
    void qmlSingletonsAreTheCppInstances_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QObject *>("instance");
        QTest::newRow("Toasts") << QStringLiteral("Toasts") << static_cast<QObject *>(Toasts::instance());
        QTest::newRow("Screenshots") << QStringLiteral("Screenshots") << static_cast<QObject *>(Screenshots::instance());
        QTest::newRow("Launchers") << QStringLiteral("Launchers") << static_cast<QObject *>(Launchers::instance());
        QTest::newRow("Instances") << QStringLiteral("Instances") << static_cast<QObject *>(InstancesInfo::instance());
        QTest::newRow("Analytics") << QStringLiteral("Analytics") << static_cast<QObject *>(Analytics::instance());
        QTest::newRow("EventBus") << QStringLiteral("EventBus") << static_cast<QObject *>(EventBus::instance());
        QTest::newRow("Theme") << QStringLiteral("Theme") << static_cast<QObject *>(ThemeState::instance());
        QTest::newRow("UpdateCheck") << QStringLiteral("UpdateCheck") << static_cast<QObject *>(UpdateCheck::instance());
    }

    void qmlSingletonsAreTheCppInstances()
    {
        QFETCH(QString, name);
        QFETCH(QObject *, instance);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent module(&engine);
        // Compiling a small component that imports Ketra registers the module in this engine
        // before its type ids are looked up.
        module.setData("import QtQml\nimport Ketra\nQtObject {}", QUrl());
        QVERIFY2(module.isReady(), qPrintable(module.errorString()));
        // qmlTypeId returns -1 for a name that is not a type of Ketra 1.0, so that case fails here
        // with the name instead of at the comparison.
        const int type = qmlTypeId("Ketra", 1, 0, qPrintable(name));
        QVERIFY2(type >= 0, qPrintable(name));
        // Pointer equality with instance() proves QML gets the very object the C++ side uses, not
        // one of its own.
        QCOMPARE(engine.singletonInstance<QObject *>(type), instance);
    }

    // Three Preferences objects on one file stand for three starts of the app: dark mode set in
    // the first must be read by the second, and clearing it in the second must leave the third
    // with no stored choice.
    void darkModeChoiceSurvivesARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        {
            Preferences first(path);
            Instances::setPreferences(&first);
            // An invalid QVariant means nothing is stored, which is how following the system is
            // expressed.
            QVERIFY(!ThemeManager::getIsDark().isValid());
            QSignalSpy events(EventBus::instance(), &EventBus::changeTheme);
            ThemeManager::setIsDark(true);
            QCOMPARE(events.count(), 0);  // delivered in a later turn of the event loop
            // wait runs the event loop for up to 1 s until the deferred changeTheme arrives; its
            // first argument is the new value.
            QVERIFY(events.wait(1000));
            QCOMPARE(events.first().first(), QVariant(true));
            // Waits until the first store has written its file before the scope ends, so the
            // second object reads what was saved.
            QVERIFY(QCoro::waitFor(first.persisted()));
        }
        {
            Preferences second(path);
            Instances::setPreferences(&second);
            QCOMPARE(ThemeManager::getIsDark(), QVariant(true));
            ThemeManager::setIsDark(QVariant());  // follow the system: the key goes away
            // flush writes the removal at once; contains then shows the key is gone, not stored as
            // an empty value.
            QVERIFY(second.flush());
            QVERIFY(!second.contains(QStringLiteral("isDark")));
        }
        Preferences third(path);
        Instances::setPreferences(&third);
        QVERIFY(!ThemeManager::getIsDark().isValid());
        // Resets the global pointer so it does not outlive the stack object third.
        Instances::setPreferences(nullptr);
    }

    // The stored theme is read after the colours were first made (from the system's scheme): the
    // window's first frame must already have it, not the start of a fade towards it.
    void theStoredThemeIsShownAtOnceAtStart()
    {
        QTemporaryDir dir;
        ThemeState *theme = ThemeState::instance();
        // Storing the opposite of the current mode means reload must change the theme for both
        // comparisons to pass.
        const bool stored = !theme->dark();
        Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
        prefs.setValue(QStringLiteral("isDark"), stored);
        Instances::setPreferences(&prefs);
        theme->reload();
        QCOMPARE(theme->dark(), stored);
        // The background must equal the stored mode's theme data right after reload, so the first
        // frame shows the final colour, not a point in a fade.
        QCOMPARE(theme->pageBackground(), ThemeManager::getThemeData(stored).pageBackground);
        Instances::setPreferences(nullptr);
    }

    // A file that is not JSON is renamed with an unreadable- suffix rather than overwritten, and
    // the store starts empty.
    void unreadablePreferencesAreMovedAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        Preferences sp(path);
        QVERIFY(!sp.contains(QStringLiteral("isDark")));
        // Exactly one moved-aside file must exist; the pattern accepts any suffix after the dash.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("preferences.json.unreadable-*")}).size(), 1);
    }

    void routeTable()
    {
        Router router;
        QVERIFY(router.resolve(QStringLiteral("ketra://nowhere")).url.isEmpty());
        QVERIFY(router.resolve(QStringLiteral("ketra://search")).url.endsWith(QStringLiteral("SearchPage.qml")));
        QVERIFY(router.resolve(QStringLiteral("ketra://home")).url.endsWith(QStringLiteral("HomeRoutePage.qml")));

        // A record holding only an id is enough for the player and detail pages to be built.
        MediaRecordPtr record = MediaRecord::create({{QStringLiteral("id"), 21}});

        const RouteTarget player = router.resolve(QStringLiteral("ketra://anime/player"), record.data());
        QVERIFY(player.url.endsWith(QStringLiteral("PlayerPage.qml")));
        QVERIFY(player.atOnce);
        QCOMPARE(player.properties.value(QStringLiteral("record")).value<QObject *>(), record.data());  // the same object, not a copy
        // Without a third argument the position is 0; the next call passes 1 and gets pos 1.
        QCOMPARE(player.properties.value(QStringLiteral("pos")).toInt(), 0);
        const RouteTarget resumed = router.resolve(QStringLiteral("ketra://anime/player"), record.data(), 1);
        QCOMPARE(resumed.properties.value(QStringLiteral("pos")).toInt(), 1);

        const RouteTarget detail = router.resolve(QStringLiteral("ketra://anime/detail"), record.data());
        QVERIFY(!detail.atOnce);
        QCOMPARE(detail.properties.value(QStringLiteral("record")).value<QObject *>(), record.data());

        // Without a record (or with an object that is none) a page cannot be built: the build-failure page, not a crash.
        QObject notARecord;
        for (const QString &name : {QStringLiteral("ketra://anime/player"), QStringLiteral("ketra://anime/detail")}) {
            for (QObject *bad : {static_cast<QObject *>(nullptr), &notARecord})
                QVERIFY(router.resolve(name, bad, 1).url.endsWith(QStringLiteral("BuildFailurePage.qml")));
        }

        // A link's record is made from its JSON and kept while the page shows it.
        QSignalSpy pushes(&router, &Router::pushRequested);
        // push builds the MediaRecord from the JSON itself and emits pushRequested, whose third
        // argument is the property map holding that record; an unknown address makes push return
        // false, as on the last line.
        QVERIFY(router.push(QStringLiteral("ketra://anime/detail"), QJsonObject{{QStringLiteral("id"), 5}}));
        auto *made = qobject_cast<MediaRecord *>(pushes.first().at(2).toMap().value(QStringLiteral("record")).value<QObject *>());
        QVERIFY(made);
        QCOMPARE(made->value(QStringLiteral("id")).toInt(), 5);
        QVERIFY(!router.push(QStringLiteral("ketra://nowhere")));
    }

    // The thrown error must reach the handler for spawned tasks, which prints the message and then
    // a stack naming the coroutine, and the child must still exit with status 0 through its quit
    // timer.
    void guardedHandlerLogsUncaughtErrors()
    {
        // The child process runs a failing task through spawn(); the parent reads its stderr.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KETRA_TEST_CHILD"), QStringLiteral("throw"));
        child.setProcessEnvironment(env);
        // Starting this same binary with KETRA_TEST_CHILD=throw makes KETRA_TEST_MAIN run
        // throwInChild instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // Searching for the coroutine's name only after the message ties it to the trace of this
        // error and not to earlier output.
        const qsizetype at = err.indexOf(QStringLiteral("Caught unhandled exception: boom from a button "));
        QVERIFY2(at >= 0, qPrintable(err));
        QVERIFY2(err.indexOf(QStringLiteral("failLater"), at) > at, qPrintable(err));  // the stack names the thrower
        QCOMPARE(child.exitCode(), 0);
    }

    // A desktop has no analytics options: one log line, no stack trace, and the start goes on.
    void missingAnalyticsOptionsAreOneLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The settings point at port 1 on the local host, which is not expected to answer, so
        // nothing but the missing options can stop the start.
        file.write(QJsonDocument(TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"))).toJson());
        file.close();
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(KETRA_APP_BIN), {QStringLiteral("--config"), path});
        QString err;
        const QString line = QStringLiteral("Caught unhandled exception: DefaultFirebaseOptions have not been configured for linux");
        // The app keeps running, so stderr is read repeatedly and appended until the line appears
        // or 30 s pass.
        QVERIFY(TestEnv::waitFor([&] {
            err += QString::fromUtf8(app.readAllStandardError());
            return err.contains(line);
        }, 30000));
        QTest::qWait(1500);  // whatever the handler would print after the line has arrived by now
        err += QString::fromUtf8(app.readAllStandardError());
        // The app must still be running after the error; it is then killed because it would not
        // end on its own.
        QCOMPARE(app.state(), QProcess::Running);
        app.kill();
        app.waitForFinished(5000);
        QVERIFY2(!err.contains(QStringLiteral("Stack trace")), qPrintable(err));
        // Exactly one occurrence: the error must be reported once, not again by another handler.
        QCOMPARE(err.count(QStringLiteral("Caught unhandled exception")), 1);
    }

    void errorsAreRecordedAsNonFatal()
    {
        // The third argument false records the error as non-fatal; the log holds one JSON object
        // per line, the newest last.
        Analytics::instance()->recordError(QStringLiteral("E"), QStringLiteral("S"), false);
        QFile file(Analytics::instance()->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(last.value(QStringLiteral("kind")).toString(), QStringLiteral("error"));
        // The default true makes a missing fatal key fail the comparison instead of passing as
        // false.
        QCOMPARE(last.value(QStringLiteral("fatal")).toBool(true), false);
        QCOMPARE(last.value(QStringLiteral("error")).toString(), QStringLiteral("E"));
        QVERIFY(!last.value(QStringLiteral("time")).toString().isEmpty());
    }

    void viewErrorsAreRecordedAsNonFatal()
    {
        // installErrorHooks must route both a console.warn and the reference error from the
        // undefined name into the analytics log.
        installErrorHooks();
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { Component.onCompleted: { console.warn('view warning'); undefinedThing.call() } }",
                          QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
        std::unique_ptr<QObject> item(component.create());
        // The file is read straight after create, so both entries must already be written by then.
        QFile file(Analytics::instance()->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        QVERIFY2(log.contains("view warning"), log.constData());
        QVERIFY2(log.contains("undefinedThing"), log.constData());
    }

    void badSettingsStopTheStartWithStatus2_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("not JSON") << QByteArray("{ \"anilistGraphqlUrl\": ") << true;
        QTest::newRow("not an object") << QByteArray("[1,2]") << true;
        // Valid JSON, but no settings file is that large: it is not read whole.
        QTest::newRow("over 1 MB") << "{\"a\": \"" + QByteArray(1024 * 1024, 'x') + "\"}" << true;
    }

    // Each bad settings file must end the start with status 2 and a message naming the path,
    // whether the path comes from --config or from KETRA_CONFIG.
    void badSettingsStopTheStartWithStatus2()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        if (create) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        int status = -1;
        const QString err = runApp({QStringLiteral("--config"), path}, &status);
        QCOMPARE(status, 2);
        QVERIFY2(err.contains(path), qPrintable(err));
        // A 1 MB file echoed into the message would break this bound, so only a description of the
        // fault may be printed.
        QVERIFY2(err.size() < 4096, "the fault is said, not the file");
        // The variable names the file as well.
        const QString viaEnv = runApp({}, &status, path.toUtf8());
        QCOMPARE(status, 2);
        QVERIFY2(viaEnv.contains(path), qPrintable(viaEnv));
    }

    // A device or a folder is never read as settings: /dev/zero would be read for ever.
    void settingsThatAreNoRegularFileStopTheStart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
        QTest::newRow("folder") << QDir::tempPath();
    }

    void settingsThatAreNoRegularFileStopTheStart()
    {
        QFETCH(QString, path);
        int status = -1;
        const QString err = runApp({QStringLiteral("--config"), path}, &status);
        QCOMPARE(status, 2);
        // The message must name the path and say it is not a regular file, so the check comes
        // before any read.
        QVERIFY2(err.contains(path) && err.contains(QStringLiteral("not a regular file")), qPrintable(err));
    }

    // Rows: the arguments, the expected exit code, texts that must be printed, and whether a
    // display is offered.
    void commandLineAnswersWithoutStarting_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("printed");  // on stdout for status 0, stderr otherwise
        QTest::addColumn<bool>("display");
        QTest::newRow("help, in a terminal without a display") << QStringList{"--help"} << 0
                              << QStringList{"--config <file>", "--version", "ketra://anime/player?id=",
                                             "https://github.com/ketra-app/ketra"}
                              << false;
        QTest::newRow("version, in a terminal without a display")
            << QStringList{"--version"} << 0 << QStringList{"ketra " KETRA_VERSION} << false;
        // -h succeeds although the config file named before it does not exist, so help is answered
        // before settings are read.
        QTest::newRow("help needs no settings") << QStringList{"--config", "/nonexistent.json", "-h"} << 0
                                                << QStringList{"--config"} << true;
        // An unknown option, or --config with no file after it, ends with status 2 and names the
        // option on stderr.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QStringList{"bogus"} << true;
        QTest::newRow("config without its file") << QStringList{"--config"} << 2 << QStringList{"config"} << true;
    }
    void commandLineAnswersWithoutStarting()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QStringList, printed);
        QFETCH(bool, display);
        int exitStatus = -1;
        QString out;
        const QString err = runApp(arguments, &exitStatus, {}, &out, display);
        QCOMPARE(exitStatus, status);
        const QString text = status == 0 ? out : err;
        for (const QString &expected : printed)
            QVERIFY2(text.contains(expected), qPrintable(text));
    }
};

// The child the crash test starts: a coroutine that throws, left to the application's handler.
int throwInChild(int argc, char **argv)
{
    TestEnv::isolate();
    QGuiApplication app(argc, argv);
    // spawn returns at once; the throw comes after 1 ms, well before the 200 ms quit, so the
    // handler runs while the loop is still up.
    spawn(failLater());
    QTimer::singleShot(200, &app, &QCoreApplication::quit);
    // The value exec returns after quit becomes the child's exit code, which the parent expects to
    // be 0.
    return app.exec();
}

// Registers the test class; when KETRA_TEST_CHILD is set, throwInChild runs instead of the tests.
KETRA_TEST_MAIN(TestAppRoot, .childVariable = "KETRA_TEST_CHILD", .child = throwInChild)

#include "test_app_root.moc"
