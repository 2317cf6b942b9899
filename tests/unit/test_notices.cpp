// What the user is told once on screen instead of only in the log: settings of the wrong type,
// a store moved aside or kept in memory; and how such notices wait for the window.
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "core/sqlite_file.h"
#include "core/toast.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_LOGGING_CATEGORY(lcTestStore, "ketra.test")

namespace {
QStringList &capturedLog()
{
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog().append(message);
}

const SqliteLayout kLayout{1, {"CREATE TABLE IF NOT EXISTS t (a INTEGER)"}, {}, {}};
}

class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Toasts::noticeGap = std::chrono::milliseconds(100);
    }

    void settingTypes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("kept");
        QTest::newRow("folders as a list of texts") << "libraryFolders" << QJsonValue(QJsonArray{"a", "b"}) << true;
        QTest::newRow("folders as a text") << "libraryFolders" << QJsonValue("demo-media/library") << false;
        QTest::newRow("folders with a number in the list") << "libraryFolders" << QJsonValue(QJsonArray{"a", 2}) << false;
        QTest::newRow("port") << "anilistRedirectPort" << QJsonValue(28547) << true;
        QTest::newRow("port 1 and 65535 are ports") << "anilistRedirectPort" << QJsonValue(65535) << true;
        QTest::newRow("port as a text") << "anilistRedirectPort" << QJsonValue("28547") << false;
        QTest::newRow("negative port") << "anilistRedirectPort" << QJsonValue(-1) << false;
        QTest::newRow("port 0") << "anilistRedirectPort" << QJsonValue(0) << false;
        QTest::newRow("port above 65535") << "anilistRedirectPort" << QJsonValue(65536) << false;
        QTest::newRow("port with a fraction") << "anilistRedirectPort" << QJsonValue(8080.5) << false;
        QTest::newRow("address as a number") << "anilistGraphqlUrl" << QJsonValue(5) << false;
        QTest::newRow("flag as a text") << "dlnaMulticast" << QJsonValue("false") << false;
        QTest::newRow("hours as a text") << "catalogueCacheMaxAgeHours" << QJsonValue("24") << false;
        QTest::newRow("client id as a number") << "anilistClientId" << QJsonValue(12345) << true;
        QTest::newRow("firebase as a list") << "firebase" << QJsonValue(QJsonArray{}) << false;
        QTest::newRow("null counts as unset") << "githubUrl" << QJsonValue(QJsonValue::Null) << true;
        QTest::newRow("a key the app does not know") << "somethingElse" << QJsonValue(3) << true;
    }

    void settingTypes()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, kept);
        AppConfig::set({{key, value}});
        QCOMPARE(AppConfig::wrongSettings().isEmpty(), kept);
        QCOMPARE(AppConfig::value(key), kept ? value : QJsonValue(QJsonValue::Undefined));
    }

    // A wrong setting is treated as unset: the feature reads its default, not a value made up
    // from the wrong one (a text port read as 0 binds a random port).
    void wrongSettingsAreNamedInOneLogLineAndANotice()
    {
        capturedLog().clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        AppConfig::set({{"libraryFolders", "demo-media/library"}, {"anilistRedirectPort", 70000}, {"dlnaMulticast", false}});
        qInstallMessageHandler(previous);
        QCOMPARE(AppConfig::wrongSettings(), (QStringList{"anilistRedirectPort", "libraryFolders"}));
        QCOMPARE(AppConfig::number("anilistRedirectPort", 0), 0.0);
        QCOMPARE(AppConfig::list("libraryFolders"), QStringList());
        QCOMPARE(AppConfig::flag("dlnaMulticast", true), false);
        QCOMPARE(capturedLog().size(), 1);
        QVERIFY(capturedLog().first().contains("anilistRedirectPort") && capturedLog().first().contains("libraryFolders"));

        QSignalSpy notices(Toasts::instance(), &Toasts::plainRequested);
        sayIgnoredSettings();
        QVERIFY(notices.count() == 1 || notices.wait(2000));
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("Settings of the wrong type were ignored: anilistRedirectPort, libraryFolders"));
    }

    // Said before the window's toast layer listens, notices wait for it, then come one after another.
    void noticesWaitForTheWindowAndDoNotHideEachOther()
    {
        showNotice(QStringLiteral("first"));
        showNotice(QStringLiteral("second"));
        QCoreApplication::processEvents();
        QCOMPARE(Toasts::instance()->lastMessage() == QLatin1String("first"), false);
        QSignalSpy notices(Toasts::instance(), &Toasts::plainRequested);
        QVERIFY(TestEnv::waitFor([&] { return notices.count() == 2; }));
        QCOMPARE(notices.at(0).first().toString(), QStringLiteral("first"));
        QCOMPARE(notices.at(1).first().toString(), QStringLiteral("second"));
    }

    // A store moved aside is said once however often it is opened; one that cannot be written
    // lives in memory and says so.
    void storesSayOnceWhatHappenedToThem()
    {
        QTemporaryDir dir;
        QSignalSpy notices(Toasts::instance(), &Toasts::plainRequested);
        const QString path = dir.filePath(QStringLiteral("store.sqlite"));
        TestEnv::writeFile(path, QByteArray(8192, 'x'));
        QCOMPARE(SqliteFile::openOrReplace("a", path, kLayout, lcTestStore(), "test store", "Your things"), path);
        SqliteFile::close("a");
        TestEnv::writeFile(path, QByteArray(8192, 'y'));
        QCOMPARE(SqliteFile::openOrReplace("b", path, kLayout, lcTestStore(), "test store", "Your things"), path);
        SqliteFile::close("b");
        const QStringList aside = QDir(dir.path()).entryList({"store.sqlite.broken-*"});
        QCOMPARE(aside.size(), 2);

        // Its folder cannot be made: a file stands where it should be.
        TestEnv::writeFile(dir.filePath(QStringLiteral("blocked")));
        const QString unwritable = dir.filePath(QStringLiteral("blocked/store.sqlite"));
        QCOMPARE(SqliteFile::openOrReplace("c", unwritable, kLayout, lcTestStore(), "test store", "Your others"), QString());
        SqliteFile::close("c");

        QVERIFY(TestEnv::waitFor([&] { return notices.count() == 2; }));
        // Notices come in turn: one said now follows whatever else was waiting.
        showNotice(QStringLiteral("the last"));
        QVERIFY(TestEnv::waitFor([&] { return notices.count() == 3; }));
        QCOMPARE(notices.at(2).first().toString(), QStringLiteral("the last"));
        const QString movedAside = notices.at(0).first().toString();
        QVERIFY2(movedAside.startsWith(QStringLiteral("Your things could not be read; the file was kept as ") + path + ".broken-"),
                 qPrintable(movedAside));
        QCOMPARE(notices.at(1).first().toString(), QStringLiteral("Your others cannot be saved: what changes now is lost when ketra closes"));
    }
};

KETRA_TEST_MAIN(TestNotices)

#include "test_notices.moc"
