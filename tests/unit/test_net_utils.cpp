/*
 * Exercises NetUtils::get against a LocalServer serving canned answers, checking the JSON value a
 * request resolves to, the toasts it raises through Toasts::primaryRequested, and the headers the
 * server saw. Requests run to completion through TestEnv::run, whose result holds either the value
 * or the error text the task threw. Status, content type and charset decide how a body is decoded.
 * The error statuses shown give null and the network failures an empty string, each with one
 * primary toast, while text that cannot be decoded throws.
 */
#include "core/app_config.h"
#include "net/net_utils.h"
#include "core/toast.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {
// Runs a request to the end and answers its value.
QJsonValue fetch(const QString &url, NetUtils::Headers headers = {})
{
    const auto result = TestEnv::run(NetUtils::get(url, std::move(headers)));
    // A thrown error stops the whole test process with its text, so rows that expect a value
    // cannot pass silently.
    if (const auto *error = std::get_if<QString>(&result))
        qFatal("request threw: %s", qPrintable(*error));
    return std::get<QJsonValue>(result);
}
}

class TestNetUtils : public QObject
{
    Q_OBJECT

private slots:
    // Rows pair a status and content type with the value get must produce and the toast text,
    // empty when no toast is expected.
    void decodesAnswersByStatusAndType_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonValue>("expected");
        QTest::addColumn<QString>("toast");

        QTest::newRow("map") << 200 << QByteArray("application/json") << QByteArray(R"({"a":1})")
                             << QJsonValue(QJsonObject{{"a", 1}}) << QString();
        QTest::newRow("list") << 200 << QByteArray("application/json") << QByteArray("[1,2]")
                              << QJsonValue(QJsonArray{1, 2}) << QString();
        QTest::newRow("number") << 200 << QByteArray("application/json") << QByteArray("42") << QJsonValue(42)
                                << QString();
        // Bodies that are not JSON come back as a QJsonValue string.
        QTest::newRow("plain text") << 200 << QByteArray("text/plain") << QByteArray("hello")
                                    << QJsonValue(QStringLiteral("hello")) << QString();
        QTest::newRow("vtt stays text even when it is JSON")
            << 200 << QByteArray("text/vtt; charset=utf-8") << QByteArray("[1,2]") << QJsonValue(QStringLiteral("[1,2]"))
            << QString();
        // An error status gives null and toasts the raw body, even when that body is JSON.
        QTest::newRow("404 shows the body and gives null")
            << 404 << QByteArray("text/plain") << QByteArray("Not Found") << QJsonValue(QJsonValue::Null)
            << QStringLiteral("Not Found");
        QTest::newRow("500 with JSON body is still null")
            << 500 << QByteArray("application/json") << QByteArray(R"({"error":"x"})") << QJsonValue(QJsonValue::Null)
            << QStringLiteral(R"({"error":"x"})");
        // Without a charset, JSON is read as UTF-8.
        QTest::newRow("UTF-8 JSON without charset decodes as UTF-8")
            << 200 << QByteArray("application/json") << QStringLiteral(R"({"t":"進撃の巨人"})").toUtf8()
            << QJsonValue(QJsonObject{{"t", QStringLiteral("進撃の巨人")}}) << QString();
        // The \xe9 byte is é in Latin-1, so the value only matches when the declared charset is
        // used instead of UTF-8.
        QTest::newRow("explicit Latin-1 charset is honoured")
            << 200 << QByteArray("application/json; charset=iso-8859-1") << QByteArray("{\"t\":\"caf\xe9\"}")
            << QJsonValue(QJsonObject{{"t", QStringLiteral("café")}}) << QString();
    }

    void decodesAnswersByStatusAndType()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QJsonValue, expected);
        QFETCH(QString, toast);

        // Each row starts its own server, so answers and seen requests do not carry over.
        LocalServer server;
        server.answer(QStringLiteral("/x"), CannedAnswer{status, contentType, body});
        // The spy is attached before the request so a toast raised while it runs is counted.
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        const QJsonValue value = fetch(server.url(QStringLiteral("/x")));
        QCOMPARE(value, expected);
        QCOMPARE(value.type(), expected.type());
        if (toast.isEmpty()) {
            QCOMPARE(toasts.count(), 0);
        } else {
            QCOMPARE(toasts.count(), 1);
            // The first argument of the first emission is the toast text.
            QCOMPARE(toasts.first().first().toString(), toast);
        }
    }

    void redirectWithoutLocationIsASuccess()
    {
        // The client cannot follow it (no Location), so the status below 400 counts as success.
        LocalServer server;
        server.answer(QStringLiteral("/moved"), CannedAnswer{301, "application/json", "{}"});
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        const QJsonValue value = fetch(server.url(QStringLiteral("/moved")));
        // Not null means the 301 was treated as a success and its JSON body decoded.
        QVERIFY(!value.isNull());
        QCOMPARE(toasts.count(), 0);
    }

    void invalidUtf8InVttFails()
    {
        LocalServer server;
        // A \xff byte never occurs in valid UTF-8, so decoding the text fails and get throws an
        // error that names UTF-8.
        server.answer(QStringLiteral("/bad.vtt"), CannedAnswer{200, "text/vtt", QByteArray("WEBVTT\n\n\xff\xfe")});
        // Called directly rather than through fetch, which would stop the process on the throw.
        const auto result = TestEnv::run(NetUtils::get(server.url(QStringLiteral("/bad.vtt"))));
        QVERIFY(std::holds_alternative<QString>(result));
        QVERIFY(std::get<QString>(result).contains(QStringLiteral("UTF-8")));
    }

    void networkFailuresGiveEmptyTextAndHttpErrorToast_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:1/x");
        // The .invalid top-level domain is reserved and never resolves.
        QTest::newRow("unresolvable host") << QStringLiteral("http://no-such-host.invalid/x");
        QTest::newRow("not a URL") << QStringLiteral("::not a url::");
    }

    void networkFailuresGiveEmptyTextAndHttpErrorToast()
    {
        QFETCH(QString, url);
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        const QJsonValue value = fetch(url);
        // A request that fails before any answer gives an empty string, not null, and exactly one
        // "Http Error" toast.
        QVERIFY(value.isString());
        QCOMPARE(value.toString(), QString());
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Http Error"));
    }

    void fixedHeadersReplaceTheCallersWithoutRegardToCase()
    {
        LocalServer server;
        server.answer(QStringLiteral("/h"), CannedAnswer{200, "application/json", "{}"});
        // Names are given in mixed case; the fixed user-agent and x-origin replace the caller's
        // whatever their case, while apikey and accept-profile pass through.
        fetch(server.url(QStringLiteral("/h")),
              {{"USER-AGENT", "mine"}, {"X-Origin", "elsewhere"}, {"apikey", "k"}, {"accept-profile", "public"}});
        QCOMPARE(server.seen().size(), 1);
        const auto &seen = server.seen().first();
        QCOMPARE(seen.header("x-origin"), QByteArray("none"));
        QCOMPARE(seen.header("x-referer"), QByteArray("none"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(seen.header("user-agent").startsWith("Mozilla/5.0 (Linux; Android 10; SM-J810F)"));
        QCOMPARE(seen.header("apikey"), QByteArray("k"));
        QCOMPARE(seen.header("accept-profile"), QByteArray("public"));
        int userAgents = 0;
        // User-agent lines are counted case-insensitively, so a caller's copy sent alongside the
        // fixed one would count as 2.
        for (const auto &[name, value] : seen.headers)
            userAgents += name.compare("user-agent", Qt::CaseInsensitive) == 0;
        QCOMPARE(userAgents, 1);
    }

    void secondToastReplacesTheFirst()
    {
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        // Both toasts go through the same instance, and lastMessage keeps only the latest one.
        showPrimaryToast(QStringLiteral("one"));
        showPrimaryToast(QStringLiteral("two"));
        QCOMPARE(Toasts::instance()->lastMessage(), QStringLiteral("two"));
    }
};

KETRA_TEST_MAIN(TestNetUtils)

#include "test_net_utils.moc"
