/*
 * Tests the update check against a local services process. Version comparison is tested on its
 * own; then a run is tested over metadata published into a temporary directory, against an
 * unreachable server, and with an empty update address. Each run is observed only through signals:
 * updateAvailable for the dialog, and the Toasts plain and primary requests. The slots that change
 * AppConfig set it back to the local server's settings at their end, so later slots run against
 * that server again.
 */
#include "api/update_check.h"
#include "core/app_config.h"
#include "core/version_util.h"
#include "core/toast.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // Started in initTestCase on m_data's directory, which is where publish writes the metadata.
    std::unique_ptr<ServicesProcess> m_services;

    // Writes the metadata as apk/v4/output-metadata.json under m_data, truncating any earlier copy
    // so each outcomes row sees only its own file.
    void publish(const QByteArray &metadata)
    {
        QDir().mkpath(m_data.filePath(QStringLiteral("apk/v4")));
        QFile file(m_data.filePath(QStringLiteral("apk/v4/output-metadata.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(metadata);
    }

    // Builds metadata with two packages: an armeabi-v7a one always at 9.9.9 build 99, and an
    // arm64-v8a one with the given version name and code. Rows that expect no dialog despite the
    // 9.9.9 package show that only the arm64-v8a entry is compared.
    static QByteArray release(const QString &name, int code)
    {
        return QStringLiteral(R"({"version":3,"elements":[{"outputFile":"app-armeabi-v7a-release.apk","versionName":"9.9.9","versionCode":99},)"
                              R"({"outputFile":"app-arm64-v8a-release.apk","versionName":"%1","versionCode":%2}]})")
            .arg(name)
            .arg(code)
            .toUtf8();
    }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>(m_data.path());
        QVERIFY(m_services->isRunning());
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
    }

    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // Parts are compared as numbers, with missing parts taken as zero, so 1.10.0 is newer than
        // 1.9.9 and 1.2 equals 1.2.0. Identical texts compare equal even when, like 3-beta, they
        // would not parse.
        QTest::newRow("missing parts are zeros") << QStringLiteral("1.2") << QStringLiteral("1.2.0") << 0;
        QTest::newRow("numeric, not textual") << QStringLiteral("1.10.0") << QStringLiteral("1.9.9") << 1;
        QTest::newRow("shorter is older") << QStringLiteral("1.2") << QStringLiteral("1.2.1") << -1;
        QTest::newRow("equal texts are not parsed") << QStringLiteral("3-beta") << QStringLiteral("3-beta") << 0;
    }

    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(VersionManager::compare(a, b), expected);
    }

    // The installed app is 2.0.0 build 10 in every row. A higher version name shows the dialog
    // whatever its build code; with an equal name the build code decides, so 12 shows it and 10
    // does not. feedback only decides whether the up-to-date case says so, while a failure toasts
    // even when silent. Toasts are matched by prefix.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<bool>("feedback");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("toast");
        QTest::newRow("newer version, whatever the builds") << release(QStringLiteral("2.0.1"), 1) << false << true << QString();
        QTest::newRow("equal version, newer build") << release(QStringLiteral("2.0.0"), 12) << false << true << QString();
        QTest::newRow("equal build, silent") << release(QStringLiteral("2.0.0"), 10) << false << false << QString();
        QTest::newRow("equal build, with feedback")
            << release(QStringLiteral("2.0.0"), 10) << true << false << QStringLiteral("Already the latest version");
        QTest::newRow("installed is newer") << release(QStringLiteral("1.9.0"), 99) << true << false
                                             << QStringLiteral("Already the latest version");
        QTest::newRow("unparsable version fails even when silent")
            << release(QStringLiteral("3-beta"), 1) << false << false << QStringLiteral("Failed to detect update ");
        QTest::newRow("no matching package")
            << QByteArray(R"({"elements":[{"outputFile":"other.apk","versionName":"9","versionCode":1}]})") << false << false
            << QStringLiteral("Failed to detect update ");
        // With an equal version name the build code decides, so metadata without a versionCode
        // cannot be compared and the check fails.
        QTest::newRow("equal version without build number")
            << QByteArray(R"({"elements":[{"outputFile":"app-arm64-v8a-release.apk","versionName":"2.0.0"}]})") << false
            << false << QStringLiteral("Failed to detect update ");
    }

    void outcomes()
    {
        QFETCH(QByteArray, metadata);
        QFETCH(bool, feedback);
        QFETCH(bool, dialog);
        QFETCH(QString, toast);
        publish(metadata);
        QSignalSpy dialogs(UpdateCheck::instance(), &UpdateCheck::updateAvailable);
        QSignalSpy toasts(Toasts::instance(), &Toasts::plainRequested);
        // TestEnv::run drives the coroutine, and the spies are counted only after it returns.
        TestEnv::run([&]() -> QCoro::Task<bool> {
            co_await UpdateCheck::instance()->run(feedback, AppVersion{QStringLiteral("2.0.0"), QStringLiteral("10")});
            co_return true;
        }());
        QCOMPARE(dialogs.count(), dialog ? 1 : 0);
        if (toast.isEmpty()) {
            QCOMPARE(toasts.count(), 0);
        } else {
            QCOMPARE(toasts.count(), 1);
            QVERIFY2(toasts.first().first().toString().startsWith(toast), qPrintable(toasts.first().first().toString()));
        }
    }

    void withoutNetworkBothToastsShow()
    {
        // Port 1 on the loopback address stands in for an unreachable server. The network failure
        // raises an Http Error primary toast as well as the plain failure toast.
        QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
        AppConfig::set(settings);
        QSignalSpy primary(Toasts::instance(), &Toasts::primaryRequested);
        QSignalSpy plain(Toasts::instance(), &Toasts::plainRequested);
        TestEnv::run([]() -> QCoro::Task<bool> {
            co_await UpdateCheck::instance()->run(false);
            co_return true;
        }());
        QCOMPARE(primary.count(), 1);
        QCOMPARE(primary.first().first().toString(), QStringLiteral("Http Error"));
        QCOMPARE(plain.count(), 1);
        QVERIFY(plain.first().first().toString().startsWith(QStringLiteral("Failed to detect update ")));
        // Restores the local server's settings for the slots after this one.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
    }

    // Without an address the check is off: silent at start, one sentence naming the setting when
    // asked for from the Me page; nothing is sent either way.
    void withoutAddressTheCheckIsOff_data()
    {
        QTest::addColumn<bool>("feedback");
        QTest::addColumn<QString>("toast");
        QTest::newRow("at start") << false << QString();
        QTest::newRow("from the Me page") << true
                                          << QStringLiteral(R"(No update address is configured (setting "updateMetadataUrl"))");
    }
    void withoutAddressTheCheckIsOff()
    {
        QFETCH(bool, feedback);
        QFETCH(QString, toast);
        QJsonObject settings = TestEnv::settingsFor(m_services->baseUrl());
        // Only the update address is emptied, so the rest still points at the local server; its
        // request log is cleared so that any request the check sent would show.
        settings.insert(QStringLiteral("updateMetadataUrl"), QString());
        AppConfig::set(settings);
        m_services->clearLog();
        QSignalSpy primary(Toasts::instance(), &Toasts::primaryRequested);
        QSignalSpy plain(Toasts::instance(), &Toasts::plainRequested);
        TestEnv::run([](bool fb) -> QCoro::Task<bool> {
            co_await UpdateCheck::instance()->run(fb);
            co_return true;
        }(feedback));
        QCOMPARE(primary.count(), 0);
        QCOMPARE(plain.count(), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty())
            QCOMPARE(plain.first().first().toString(), toast);
        // No request reached the local server, so the check stopped before sending anything.
        QVERIFY(m_services->requests().isEmpty());
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
    }
};

KETRA_TEST_MAIN(TestUpdateCheck)

#include "test_update_check.moc"
