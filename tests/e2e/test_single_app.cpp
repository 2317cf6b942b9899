// One app per user: later starts of the real binary hand their arguments to the running one and
// end with status 0, whatever they carry; a socket left by a killed run is replaced.
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
QString socketPath()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/ketra-links");
}

// The app, started as a user starts it, with its error stream kept as it comes.
class AppProcess
{
public:
    AppProcess(const QString &config, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KETRA_CONFIG"), config);
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(KETRA_APP_BIN), arguments);
    }
    ~AppProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    AppProcess(const AppProcess &) = delete;
    AppProcess &operator=(const AppProcess &) = delete;

    [[nodiscard]] QProcess &process() { return m_process; }
    // Everything it wrote to its error stream so far.
    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    // Whether it writes `text` after the first `from` characters of its log.
    bool says(const QString &text, qsizetype from = 0, int timeoutMs = 60000)
    {
        return TestEnv::waitFor([&] { return log().indexOf(text, from) >= 0; }, timeoutMs);
    }

private:
    QProcess m_process;
    QString m_log;
};

// A start that hands over and ends: its exit status, or -1 when it did not end.
int secondStart(const QString &config, const QStringList &arguments)
{
    AppProcess second(config, arguments);
    if (!second.process().waitForFinished(60000) || second.process().exitStatus() != QProcess::NormalExit)
        return -1;
    return second.process().exitCode();
}
}

class TestSingleApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_config = m_dir.filePath(QStringLiteral("settings.json"));
        // Every service is a closed port on this computer: the app starts and finds nothing.
        TestEnv::writeFile(m_config, QJsonDocument(TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:9"))).toJson());
        m_first = std::make_unique<AppProcess>(m_config, QStringList());
        QVERIFY(TestEnv::waitFor([] { return QFileInfo::exists(socketPath()); }, 60000));
    }

    void cleanupTestCase()
    {
        m_first.reset();
    }

    void laterStartsGoToTheRunningApp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("opens");  // false: the app says "This link cannot be opened"
        QTest::newRow("no arguments") << QStringList() << true;
        QTest::newRow("scheme and host in capitals") << QStringList{"KETRA://ANIME/detail?id=7003"} << true;
        QTest::newRow("link in capitals") << QStringList{"KETRA://ANIME/DETAIL?ID=7003"} << false;
        QTest::newRow("link without host") << QStringList{"ketra:anime/player?id=7001"} << false;
        QTest::newRow("a file path") << QStringList{"/tmp/an episode.mkv"} << false;
        QTest::newRow("with the settings named") << QStringList{"--config", m_config, "ketra://anime/player?id=abc"} << false;
    }

    void laterStartsGoToTheRunningApp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, opens);
        const qsizetype seen = m_first->log().size();
        QCOMPARE(secondStart(m_config, arguments), 0);
        QStringList handed = arguments;
        if (handed.size() > 1 && handed.first() == QLatin1String("--config"))
            handed = handed.mid(2);
        const QString line = QStringLiteral("another start handed over: ") + handed.join(u' ');
        QVERIFY2(m_first->says(line, seen), qPrintable(m_first->log().mid(seen)));
        if (!opens)
            QVERIFY2(m_first->says(QStringLiteral("not a link ketra opens: ") + handed.constLast(), seen), qPrintable(m_first->log().mid(seen)));
        QVERIFY(m_first->process().state() == QProcess::Running);
        QVERIFY(QFileInfo::exists(socketPath()));
    }

    // The first app is killed and leaves its socket behind: the next start becomes the app, and
    // the one after it hands over to that one.
    void afterTheFirstAppEndsTheNextStartIsTheApp()
    {
        m_first->process().kill();
        QVERIFY(m_first->process().waitForFinished(10000));
        QVERIFY(QFileInfo::exists(socketPath()));  // stale
        AppProcess next(m_config, {QStringLiteral("ketra://anime/detail?id=7003")});
        QVERIFY2(next.says(QStringLiteral("replaced the socket of a run that ended")), qPrintable(next.log()));
        const qsizetype seen = next.log().size();
        QCOMPARE(secondStart(m_config, {QStringLiteral("ketra://anime/player?id=7001")}), 0);
        QVERIFY2(next.says(QStringLiteral("another start handed over: ketra://anime/player?id=7001"), seen), qPrintable(next.log()));
        QVERIFY(next.process().state() == QProcess::Running);
    }

private:
    QTemporaryDir m_dir;
    QString m_config;
    std::unique_ptr<AppProcess> m_first;
};

KETRA_TEST_MAIN(TestSingleApp)

#include "test_single_app.moc"
