// What the running app does with what later starts hand it: which texts are links it opens, the
// toast for one it cannot open, and the bound on a message through the link socket.
#include "app/app_links.h"
#include "core/toast.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

class TestAppLinks : public QObject
{
    Q_OBJECT

private slots:
    void linksTheAppOpens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("route");  // empty: not a link the app opens
        QTest::addColumn<int>("id");
        QTest::newRow("player") << "ketra://anime/player?id=7001" << "ketra://anime/player" << 7001;
        QTest::newRow("detail, blanks around") << "  ketra://anime/detail?id=21 " << "ketra://anime/detail" << 21;
        QTest::newRow("scheme and host in capitals") << "KETRA://ANIME/detail?id=7003" << "ketra://anime/detail" << 7003;
        QTest::newRow("scheme in mixed case") << "Ketra://anime/player?id=5" << "ketra://anime/player" << 5;
        QTest::newRow("path in capitals") << "KETRA://ANIME/DETAIL?ID=7003" << "" << 0;
        QTest::newRow("id not a number") << "ketra://anime/player?id=abc" << "" << 0;
        QTest::newRow("id not above 0") << "ketra://anime/player?id=0" << "" << 0;
        QTest::newRow("unknown host") << "ketra://manga/player?id=7" << "" << 0;
        QTest::newRow("no host") << "ketra:anime/player?id=7001" << "" << 0;
        QTest::newRow("another scheme") << "https://anime/player?id=7" << "" << 0;
        QTest::newRow("a file path") << "/home/user/video.mkv" << "" << 0;
    }

    void linksTheAppOpens()
    {
        QFETCH(QString, text);
        QFETCH(QString, route);
        QFETCH(int, id);
        const auto link = parseAppLink(text);
        QCOMPARE(link.has_value(), !route.isEmpty());
        if (link) {
            QCOMPARE(link->route, route);
            QCOMPARE(link->id, id);
        }
    }

    void startArgumentsLeaveOutTheOptions()
    {
        QCOMPARE(startArguments({"ketra"}), QStringList());
        QCOMPARE(startArguments({"ketra", "--config", "/x.json", "KETRA://ANIME/detail?id=1"}),
                 QStringList{"KETRA://ANIME/detail?id=1"});
        QCOMPARE(startArguments({"ketra", "--config=/x.json", "/a/file.mkv"}), QStringList{"/a/file.mkv"});
    }

    // Whatever a start hands over that is no link the app opens ends in the toast, once the
    // window is there.
    void aLinkThatCannotBeOpenedIsSaidInAToast_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("id not a number") << "ketra://anime/player?id=abc";
        QTest::newRow("unknown host") << "ketra://nothing/player?id=7";
        QTest::newRow("path in capitals") << "KETRA://ANIME/DETAIL?ID=7003";
        QTest::newRow("a file path") << "/tmp/some file.mkv";
    }

    void aLinkThatCannotBeOpenedIsSaidInAToast()
    {
        QFETCH(QString, text);
        QQmlApplicationEngine engine;
        AppLinks links(&engine);
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        QSignalSpy refused(&links, &AppLinks::refused);
        links.take({text});
        QCoreApplication::processEvents();
        QCOMPARE(toasts.count(), 0);  // no window yet: nobody would see it
        engine.loadData("import QtQuick\nItem {}");
        QVERIFY(refused.wait(5000));
        QCOMPARE(refused.first().first().toString(), text);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("This link cannot be opened"));
    }

    // A client that sends more than a message may hold is dropped; the next one is heard.
    void theLinkSocketCapsAMessage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("links"));
        QQmlApplicationEngine engine;
        AppLinks links(&engine);
        QVERIFY(links.listen(path));
        QSignalSpy handed(&links, &AppLinks::handedOver);

        QLocalSocket flood;
        flood.connectToServer(path);
        QVERIFY(flood.waitForConnected(5000));
        QSignalSpy gone(&flood, &QLocalSocket::disconnected);
        const QByteArray chunk(16 * 1024, 'k');
        for (int i = 0; i < 8 && flood.state() == QLocalSocket::ConnectedState; ++i) {
            flood.write(chunk);
            flood.flush();
        }
        QVERIFY(gone.count() > 0 || gone.wait(5000));
        QCOMPARE(handed.count(), 0);

        // Just under the cap is still a message.
        const QString longest(int(AppLinks::kLongestMessage) - 16, u'x');
        QVERIFY(handOffInThread(path, {longest}) == HandOff::Taken);
        QCOMPARE(handed.count(), 1);
        QCOMPARE(handed.first().first().toStringList(), QStringList{longest});
    }

    // A socket left by a run that ended is replaced; one a running app listens on never is.
    void theSocketIsTakenOnlyFromARunThatEnded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("links"));
        QQmlApplicationEngine engine;
        {
            AppLinks running(&engine);
            QVERIFY(running.listen(path));
            AppLinks second(&engine);
            QVERIFY(!second.listen(path));
            QVERIFY(handOffInThread(path, {}) == HandOff::Taken);
        }
        // A socket file nobody listens on, as a killed run leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path) - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));
        AppLinks next(&engine);
        QVERIFY(next.listen(path));
        QVERIFY(handOffInThread(path, {QStringLiteral("ketra://anime/detail?id=1")}) == HandOff::Taken);
    }

private:
    // The hand-off blocks, as a second start does; the app answers from this thread's loop.
    static HandOff handOffInThread(const QString &path, const QStringList &arguments)
    {
        HandOff result = HandOff::Refused;
        std::atomic_bool done = false;
        std::thread sender([&] {
            result = handOff(arguments, path);
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done.load(); }, 30000);
        sender.join();
        return result;
    }
};

KETRA_TEST_MAIN(TestAppLinks)

#include "test_app_links.moc"
