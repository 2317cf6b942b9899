/*
 * Sets up a test process. isolate points the home and XDG folders at one temporary directory,
 * settingsFor maps the app's service URLs to paths under one base URL, and waitFor polls a
 * condition while running the event loop; settle is built on waitFor. useDisplayGraphics picks the
 * Qt platform and the scene-graph backend by whether a display is set.
 */
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

void TestEnv::isolate()
{
    // Static, so every call uses the same folder, which lives until the process exits; a second
    // call sets the same values again.
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(dir.path()).filePath(QStringLiteral("cache")).toUtf8());
    qputenv("HOME", dir.path().toUtf8());
    // The app's link socket lives here: an app a test starts meets no other test's app.
    const QString runtime = QDir(dir.path()).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("ketra"));
}

void TestEnv::writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY2 returns from this void function and marks the current test failed, with
    // the path as its message.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QVERIFY2(file.write(content) == content.size(), qPrintable(path));
}

QJsonObject TestEnv::settingsFor(const QString &baseUrl)
{
    return {{QStringLiteral("anilistGraphqlUrl"), baseUrl + QStringLiteral("/graphql")},
            {QStringLiteral("anilistSiteUrl"), baseUrl + QStringLiteral("/anilist")},
            {QStringLiteral("malClientId"), QStringLiteral("ketra-test")},
            {QStringLiteral("malAuthorizeUrl"), baseUrl + QStringLiteral("/mal/v1/oauth2/authorize")},
            {QStringLiteral("malTokenUrl"), baseUrl + QStringLiteral("/mal/v1/oauth2/token")},
            {QStringLiteral("malApiUrl"), baseUrl + QStringLiteral("/mal/v2")},
            {QStringLiteral("enimeBaseUrl"), baseUrl + QStringLiteral("/enime")},
            {QStringLiteral("kaguyaDatabaseUrl"), baseUrl + QStringLiteral("/kaguya")},
            {QStringLiteral("kaguyaServerUrl"), baseUrl + QStringLiteral("/kaguya-server")},
            {QStringLiteral("kaguyaAnonKey"), QStringLiteral("test-anon-key")},
            {QStringLiteral("streamLinkBaseUrl"), baseUrl + QStringLiteral("/streamlink")},
            {QStringLiteral("webPlayerUrl"), baseUrl + QStringLiteral("/play.html")},
            {QStringLiteral("updateMetadataUrl"), baseUrl + QStringLiteral("/apk/v4/output-metadata.json")},
            {QStringLiteral("releasePageUrl"), baseUrl + QStringLiteral("/releases")},
            {QStringLiteral("updatePackageUrl"), baseUrl + QStringLiteral("/apk/app-arm64-v8a-release.apk")},
            {QStringLiteral("skipTimesUrl"), baseUrl},
            {QStringLiteral("dlnaSearchTargets"), QJsonArray()},
            {QStringLiteral("dlnaMulticast"), false}};
}

// The condition is checked before the deadline, so a condition that is already true returns at
// once, even with a zero timeout.
bool TestEnv::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Each round processes events for up to 20 ms and then sleeps 2 ms, so timers and replies
        // can fire between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool TestEnv::settle(int timeoutMs)
{
    // Queued the same way, it runs after them; the context drops it should the wait end first.
    QObject context;
    bool reached = false;
    QTimer::singleShot(0, &context, [&reached] { reached = true; });
    return waitFor([&reached] { return reached; }, timeoutMs);
}

void TestEnv::useDisplayGraphics()
{
    // With an X display, tests run on xcb with OpenGL; without one, they run offscreen with the
    // software renderer. Both choices take effect only if made before the GUI application and its
    // first window are created.
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}
