/*
 * Tests Launchers and Screenshots with the desktop's URL opening redirected. QDesktopServices
 * handlers for http, https and mqqapi send every opened address into OpenedUrls, so a test can
 * check what would open without opening anything. The settings combine TestEnv::settingsFor with
 * chat group values, and applySettings puts them back after a test changes them. Browser launches
 * accept only web schemes. An empty link setting raises a toast that names the setting. The chat
 * group opens as a web page or as an mqqapi card, depending on whether the desktop has a handler
 * for that scheme. Screenshots leave one temp file and skip the toast layer.
 */
#include "app/screenshots.h"
#include "core/app_config.h"
#include "net/launchers.h"
#include "core/toast.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

/// Receives what the desktop would open, through Qt's own URL handler hook.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    // Every address handed to the desktop, in order; each test clears it before its call.
    QList<QUrl> urls;
public slots:
    // Called by name, as the "open" member given to setUrlHandler, so the name must stay as it is.
    void open(const QUrl &url) { urls.append(url); }
};

class TestLaunchers : public QObject
{
    Q_OBJECT
    OpenedUrls m_opened;

    static void applySettings()
    {
        QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:9"));
        settings.insert(QStringLiteral("qqGroupNumber"), QStringLiteral("123456"));
        settings.insert(QStringLiteral("qqJoinPageUrl"), QStringLiteral("https://join.example/g"));
        // The '&' in the key shows up later as %26 in the join address, which proves the key is
        // percent-encoded.
        settings.insert(QStringLiteral("qqJoinKey"), QStringLiteral("k&ey"));
        AppConfig::set(settings);
    }

private slots:
    void initTestCase()
    {
        // Registered for the whole test case and removed in cleanupTestCase, so the handlers never
        // outlive m_opened.
        for (const char *scheme : {"http", "https", "mqqapi"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_opened, "open");
        applySettings();
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "https", "mqqapi"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void browserOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        // Only http and https open: leading blanks are trimmed, while file, javascript, custom
        // schemes, bare hosts and empty text are refused.
        QTest::newRow("https") << QStringLiteral("https://anilist.co/anime/21") << true;
        QTest::newRow("leading blanks") << QStringLiteral("   \thttps://example.org/x") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:9/page") << true;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("custom scheme") << QStringLiteral("mqqapi://card") << false;
        QTest::newRow("no scheme") << QStringLiteral("example.org") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void browserOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        m_opened.urls.clear();
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^openChromeSafariBrowser error: ")));
        QCOMPARE(Launchers::instance()->openChromeSafariBrowser(url), opens);
        QCOMPARE(m_opened.urls.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(m_opened.urls.first(), QUrl(url.trimmed()));
    }

    void anEmptyLinkSettingOpensNothingAndNamesTheSetting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("code host") << QStringLiteral("githubUrl");
        QTest::newRow("chat community") << QStringLiteral("discordUrl");
        QTest::newRow("releases") << QStringLiteral("releasePageUrl");
        QTest::newRow("chat group number") << QStringLiteral("qqGroupNumber");
        QTest::newRow("chat group page") << QStringLiteral("qqJoinPageUrl");
        QTest::newRow("chat group key") << QStringLiteral("qqJoinKey");
    }

    void anEmptyLinkSettingOpensNothingAndNamesTheSetting()
    {
        QFETCH(QString, key);
        QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:9"));
        // Every link setting gets a working address and only the key under test is blanked, so the
        // toast can name only that key.
        for (const char *name : {"githubUrl", "discordUrl", "releasePageUrl", "qqJoinPageUrl"})
            settings.insert(QString::fromLatin1(name), QStringLiteral("https://links.example/") + QString::fromLatin1(name));
        settings.insert(QStringLiteral("qqGroupNumber"), QStringLiteral("123456"));
        settings.insert(QStringLiteral("qqJoinKey"), QStringLiteral("key"));
        settings.insert(key, QStringLiteral(""));
        AppConfig::set(settings);
        m_opened.urls.clear();
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        // The qq keys are read by launchQQ, which returns nothing; the other keys go through
        // openSetting, which returns false.
        if (key.startsWith(u"qq"))
            Launchers::instance()->launchQQ();
        else
            QVERIFY(!Launchers::instance()->openSetting(key));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("This link is not set up: fill the setting \"%1\"").arg(key));
        QCOMPARE(m_opened.urls.size(), 0);

        // Filled, the same call opens the address.
        if (!key.startsWith(u"qq")) {
            settings.insert(key, QStringLiteral("https://links.example/filled"));
            AppConfig::set(settings);
            QVERIFY(Launchers::instance()->openSetting(key));
            QCOMPARE(m_opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://links.example/filled"))});
        }
        // AppConfig is global, so the shared settings are put back for the tests that follow.
        applySettings();
    }

    void chatGroupOpensTheWebPageWithoutAHandler()
    {
        m_opened.urls.clear();
        Launchers::instance()->launchQQ();
        QVERIFY(TestEnv::waitFor([&] { return m_opened.urls.size() == 1; }, 5000));
        // With no mqqapi handler, the join page opens with _wv=1027 and the key as k, its '&'
        // encoded as %26.
        QCOMPARE(m_opened.urls.first().toString(QUrl::FullyEncoded), QStringLiteral("https://join.example/g?_wv=1027&k=k%26ey"));
    }

    void chatGroupOpensTheCardWhereTheDesktopHasAHandler()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QSKIP("xdg-mime is not installed");
        // Register a handler for the scheme in the isolated XDG directories, as a desktop would.
        const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QDir().mkpath(apps);
        QFile desktop(apps + QStringLiteral("/chat.desktop"));
        QVERIFY(desktop.open(QIODevice::WriteOnly));
        // Declares an app as the handler for x-scheme-handler/mqqapi; Exec=true means starting it
        // does nothing.
        desktop.write("[Desktop Entry]\nType=Application\nName=Chat\nExec=true %u\nMimeType=x-scheme-handler/mqqapi;\n");
        desktop.close();
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QDir().mkpath(config);
        QFile mimeapps(config + QStringLiteral("/mimeapps.list"));
        QVERIFY(mimeapps.open(QIODevice::WriteOnly));
        // Makes that app the default handler in the isolated config directory.
        mimeapps.write("[Default Applications]\nx-scheme-handler/mqqapi=chat.desktop\n");
        mimeapps.close();

        m_opened.urls.clear();
        Launchers::instance()->launchQQ();
        // The desktop is asked in the background: nothing has opened when the call returns.
        QCOMPARE(m_opened.urls.size(), 0);
        QVERIFY(TestEnv::waitFor([&] { return m_opened.urls.size() == 1; }, 5000));
        const QUrl card = m_opened.urls.first();
        QCOMPARE(card.scheme(), QStringLiteral("mqqapi"));
        // The card carries the group number as uin, and card_type=group.
        QVERIFY(card.query().contains(QStringLiteral("uin=123456")));
        QVERIFY(card.query().contains(QStringLiteral("card_type=group")));
    }

    void twoScreenshotsLeaveOneFileWithTheSecondPictureAndNoToast()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // A blue rectangle fills the window, with its colour exposed as shade; a 50 by 50 red
        // square named toasts stands for the toast layer.
        component.setData("import QtQuick\nWindow { width: 200; height: 120; visible: true; color: 'white'\n"
                          "  property alias shade: shade.color\n"
                          "  Rectangle { id: shade; anchors.fill: parent; color: 'blue' }\n"
                          "  Rectangle { objectName: 'toasts'; x: 0; y: 0; width: 50; height: 50; color: 'red' } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *toastLayer = root->findChild<QQuickItem *>(QStringLiteral("toasts"));
        QVERIFY(toastLayer);
        // Tells Screenshots which window to grab and which layer to keep out of the picture.
        Screenshots::instance()->attach(window, toastLayer);

        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        QVERIFY(std::get<bool>(TestEnv::run(Screenshots::instance()->take())));
        // The colour changes between the shots, so green in the file proves it holds the second
        // shot.
        root->setProperty("shade", QColor(Qt::green));
        QVERIFY(std::get<bool>(TestEnv::run(Screenshots::instance()->take())));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Screenshot saved to album"));

        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        // One screenshot file in temp: the second shot wrote over the first.
        QCOMPARE(QDir(temp).entryList({QStringLiteral("screenshot*")}), QStringList{QStringLiteral("screenshot.png")});
        const QImage picture(temp + QStringLiteral("/screenshot.png"));
        QCOMPARE(picture.pixelColor(100, 100), QColor(Qt::green));
        // Pixel 10,10 lies under the red square, so green there shows the layer was hidden during
        // the grab.
        QCOMPARE(picture.pixelColor(10, 10), QColor(Qt::green));  // the toast layer is not in it
        // The album keeps both shots while temp keeps only the last.
        QCOMPARE(QDir(Screenshots::albumDir()).entryList(QDir::Files).size(), 2);
        QVERIFY(toastLayer->isVisible());
    }
};

KETRA_TEST_MAIN(TestLaunchers, .beforeApp = [] {
    // Set before the application exists, so TempLocation points to a tmp folder beside the test's
    // XDG cache directory.
    qputenv("TMPDIR", (qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/../tmp")).toUtf8());
    QDir().mkpath(qEnvironmentVariable("TMPDIR"));
})

#include "test_launchers.moc"
