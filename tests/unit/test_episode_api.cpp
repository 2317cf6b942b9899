/*
 * Checks that each EpisodeApi request reaches its expected path and query, with inserted values
 * percent-encoded so they cannot change the request, and that answers come back unchanged. It also
 * checks how empty or missing base-address settings are handled. Each test points AppConfig at a
 * fresh LocalServer through TestEnv::settingsFor and registers canned answers. It then runs a
 * request through fetch and compares the server's record of seen requests, or the returned value,
 * with the expected one.
 */
#include "api/episode_api.h"
#include "core/app_config.h"
#include "core/toast.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {
// The expected select parameter of Kaguya episode requests, already percent-encoded, with the
// mediaId filter appended after it; queries are compared as raw bytes, so its encoding must match
// byte for byte.
const QByteArray kSelect = "select=*%2Cepisodes%3Akaguya_episodes%28*%2Csource%3Akaguya_sources%28*%29%29";

// The request named `operation`, called with `args`.
QCoro::Task<QJsonValue> call(const QString &operation, const QStringList &args)
{
    // Arguments are positional strings, converted where the API takes a number; any operation name
    // not matched below falls through to checkAppUpdateApi, so a misspelt name quietly tests
    // update metadata.
    if (operation == u"getRecent")
        return EpisodeApi::getRecent(args.at(0).toInt());
    if (operation == u"getEpisodes")
        return EpisodeApi::getEpisodes(args.at(0).toInt(), args.at(1));
    if (operation == u"getSource")
        return EpisodeApi::getSource(args.at(0));
    if (operation == u"getEpisodesFromKaguya")
        return EpisodeApi::getEpisodesFromKaguya(args.at(0));
    if (operation == u"getSourcesFromKaguya")
        return EpisodeApi::getSourcesFromKaguya(args.at(0), args.at(1), args.at(2));
    if (operation == u"getStreamLink")
        return EpisodeApi::getStreamLink(args.at(0));
    return EpisodeApi::checkAppUpdateApi();
}

QJsonValue fetch(const QString &operation, const QStringList &args)
{
    // TestEnv::run yields either the thrown error text or the value; qFatal ends the whole test
    // process, not just the current row.
    const auto result = TestEnv::run(call(operation, args));
    if (const auto *error = std::get_if<QString>(&result))
        qFatal("request threw: %s", qPrintable(*error));
    return std::get<QJsonValue>(result);
}
}

class TestEpisodeApi : public QObject
{
    Q_OBJECT

private slots:
    // The kaguya column says whether the request must carry the Kaguya headers, checked after the
    // request.
    void sendsEachRequestToItsAddress_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("kaguya");

        QTest::newRow("recent page 3") << "getRecent" << QStringList{"3"} << "/enime/recent"
                                       << QByteArray("page=3&perPage=20&language=JP") << false;
        QTest::newRow("episode 12 of abc") << "getEpisodes" << QStringList{"12", "abc"} << "/enime/view/abc/12"
                                           << QByteArray() << false;
        QTest::newRow("source") << "getSource" << QStringList{"cl1-dub"} << "/enime/source/cl1-dub" << QByteArray() << false;
        QTest::newRow("Kaguya episodes of 21")
            << "getEpisodesFromKaguya" << QStringList{"21"} << "/kaguya/rest/v1/kaguya_anime_source"
            << QByteArray(kSelect + "&mediaId=eq.21") << true;
        QTest::newRow("Kaguya streams")
            << "getSourcesFromKaguya" << QStringList{"ep-1", "m-2", "gogo"} << "/kaguya-server/server/source"
            << QByteArray("episode_id=ep-1&source_media_id=m-2&source_id=gogo") << true;
        QTest::newRow("stream link") << "getStreamLink" << QStringList{"https://src.example/v.m3u8"}
                                     << "/streamlink/generate"
                                     << QByteArray("url=https%3A%2F%2Fsrc.example%2Fv.m3u8") << false;
        QTest::newRow("update metadata") << "checkAppUpdateApi" << QStringList{} << "/apk/v4/output-metadata.json"
                                         << QByteArray() << false;
        // Inserted values are escaped, so that they cannot change which request is sent.
        QTest::newRow("slug with delimiters") << "getEpisodes" << QStringList{"3", "a/b?c#d e"}
                                              << "/enime/view/a%2Fb%3Fc%23d%20e/3" << QByteArray() << false;
        QTest::newRow("source id with delimiters") << "getSource" << QStringList{"x&y/../z"}
                                                   << "/enime/source/x%26y%2F..%2Fz" << QByteArray() << false;
        // A media id carrying its own filter must stay inside one mediaId value: "21&mediaId=eq.1"
        // becomes "eq.21%26mediaId%3Deq.1", so no second filter reaches the server.
        QTest::newRow("media id smuggling a filter")
            << "getEpisodesFromKaguya" << QStringList{"21&mediaId=eq.1"} << "/kaguya/rest/v1/kaguya_anime_source"
            << QByteArray(kSelect + "&mediaId=eq.21%26mediaId%3Deq.1") << true;
        QTest::newRow("stream parameters with delimiters")
            << "getSourcesFromKaguya" << QStringList{"e&source_id=x", "m#1", "s?t"} << "/kaguya-server/server/source"
            << QByteArray("episode_id=e%26source_id%3Dx&source_media_id=m%231&source_id=s%3Ft") << true;
        // The stream address is encoded whole, its query and fragment included, so "a=1&b=2"
        // cannot become parameters of the generate request.
        QTest::newRow("source address with its own query")
            << "getStreamLink" << QStringList{"https://h.example/p?a=1&b=2#f"} << "/streamlink/generate"
            << QByteArray("url=https%3A%2F%2Fh.example%2Fp%3Fa%3D1%26b%3D2%23f") << false;
    }

    void sendsEachRequestToItsAddress()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, args);
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        QFETCH(bool, kaguya);

        // A new server per row, so seen() holds only this row's request.
        LocalServer server;
        AppConfig::set(TestEnv::settingsFor(server.url()));
        const QJsonObject answer{{QStringLiteral("data"), QJsonArray{1, 2}}};
        // The answer is registered under the decoded form of the path, such as
        // "/enime/view/a/b?c#d e" for the slug row, while the path compared below stays encoded.
        server.answer(QUrl::fromPercentEncoding(path.toUtf8()), CannedAnswer{200, "application/json", QJsonDocument(answer).toJson()});

        const QJsonValue value = fetch(operation, args);
        // Exactly one request per call: no retries or extra lookups.
        QCOMPARE(server.seen().size(), 1);
        const LocalServer::Seen &seen = server.seen().first();
        QCOMPARE(seen.path, path);
        QCOMPARE(seen.query.toUtf8(), query);
        QCOMPARE(value, QJsonValue(answer));  // handed back unchanged
        // x-origin is "none" on every row; the Kaguya headers are expected empty on the other
        // rows.
        QCOMPARE(seen.header("x-origin"), QByteArray("none"));
        QCOMPARE(seen.header("accept-profile"), kaguya ? QByteArray("public") : QByteArray());
        QCOMPARE(seen.header("apikey"), kaguya ? QByteArray("test-anon-key") : QByteArray());
    }

    // A plain-text body comes back as a JSON string, and a 404 comes back as Null rather than as a
    // thrown error.
    void answersOfEveryKindPassUnchanged()
    {
        LocalServer server;
        AppConfig::set(TestEnv::settingsFor(server.url()));
        server.answer(QStringLiteral("/streamlink/generate"), CannedAnswer{200, "text/plain", "http://127.0.0.1/x.m3u8"});
        server.answer(QStringLiteral("/enime/source/gone"), CannedAnswer{404, "text/plain", "Not Found"});
        QCOMPARE(fetch(QStringLiteral("getStreamLink"), {QStringLiteral("u")}), QJsonValue(QStringLiteral("http://127.0.0.1/x.m3u8")));
        QCOMPARE(fetch(QStringLiteral("getSource"), {QStringLiteral("gone")}), QJsonValue(QJsonValue::Null));
    }

    // Each row pairs one base-address setting with a request that needs it.
    void missingBaseAddressFailsQuietly_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("args");

        QTest::newRow("Enime") << "enimeBaseUrl" << "getRecent" << QStringList{"1"};
        QTest::newRow("Kaguya database") << "kaguyaDatabaseUrl" << "getEpisodesFromKaguya" << QStringList{"21"};
        QTest::newRow("Kaguya server") << "kaguyaServerUrl" << "getSourcesFromKaguya" << QStringList{"a", "b", "c"};
        QTest::newRow("stream link") << "streamLinkBaseUrl" << "getStreamLink" << QStringList{"u"};
        QTest::newRow("update metadata") << "updateMetadataUrl" << "checkAppUpdateApi" << QStringList{};
    }

    // An empty address turns the feature off: the request fails as one without an answer does,
    // but quietly, since the screen that meets it says so in words.
    void missingBaseAddressFailsQuietly()
    {
        QFETCH(QString, setting);
        QFETCH(QString, operation);
        QFETCH(QStringList, args);

        LocalServer server;
        QJsonObject settings = TestEnv::settingsFor(server.url());
        // The setting is removed outright, not set to an empty string.
        settings.remove(setting);
        AppConfig::set(settings);
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        // The one expected warning names the removed setting; any other warning, matched by ".",
        // fails the row.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setting %1 is missing").arg(setting)));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        const QJsonValue value = fetch(operation, args);
        // The result is an empty string, with no toast shown and no request sent.
        QVERIFY(value.isString());
        QCOMPARE(value.toString(), QString());
        QCOMPARE(toasts.count(), 0);
        QVERIFY(server.seen().isEmpty());
    }

    void unconfiguredRoadIsNamedWithItsSetting_data()
    {
        // enime says whether the record is an Enime one (true) or an AniList one (false); the
        // message is expected only when the emptied setting belongs to that record's service, and
        // is empty otherwise.
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<bool>("enime");
        QTest::addColumn<QString>("message");
        QTest::newRow("enime record, enime off") << "enimeBaseUrl" << true
                                                 << R"(No episode service is configured (setting "enimeBaseUrl"))";
        QTest::newRow("anilist record, kaguya off") << "kaguyaDatabaseUrl" << false
                                                    << R"(No episode service is configured (setting "kaguyaDatabaseUrl"))";
        QTest::newRow("enime record, kaguya off") << "kaguyaDatabaseUrl" << true << "";
        QTest::newRow("anilist record, enime off") << "enimeBaseUrl" << false << "";
    }
    void unconfiguredRoadIsNamedWithItsSetting()
    {
        QFETCH(QString, emptied);
        QFETCH(bool, enime);
        QFETCH(QString, message);
        // The address is never contacted here; it only fills the settings that
        // notConfiguredMessage reads.
        QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
        // Here the setting is kept but set to an empty string, the other way of leaving a service
        // unconfigured.
        settings.insert(emptied, QString());
        AppConfig::set(settings);
        QCOMPARE(EpisodeApi::notConfiguredMessage(enime), message);
    }
};

KETRA_TEST_MAIN(TestEpisodeApi)

#include "test_episode_api.moc"
