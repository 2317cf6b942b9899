/*
 * Drives the player page end to end. HeadlessPlayer::start builds a page state from a media
 * record; the page then asks canned Enime or Kaguya answers, served by a LocalServer, for
 * providers, episodes and streams, and opens the chosen stream in libmpv from the media service
 * process. The server's handlers read m_rows, m_streams and the Enime fields when a request
 * arrives, so each case reshapes them before start. A message handler counts warnings, so cases
 * can require none or exactly one, and GatedServer holds chosen answers back to make them arrive
 * late. Each case gets a fresh preferences file, installed through Instances.
 */
#include "core/app_config.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/media_record.h"
#include "core/preferences.h"
#include "core/toast.h"
#include "playback/player_page_state.h"
#include "playback/position_store.h"
#include "widgets/video_card_state.h"
#include "support/headless_player.h"
#include "support/local_server.h"
#include "support/player_values.h"
#include "support/test_env.h"
#include "support/url_catcher.h"
#include "support/test_main.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

// The playback controller over real HTTP (canned Enime and Kaguya answers) and real libmpv
// playing the local streams of ketra-services, video to nowhere.

namespace {
// Compact JSON of an array or an object. Any other value goes through toObject and comes out as an
// empty object.
QByteArray toJson(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// One episode as a Kaguya row holds it. sourceEpisodeId "<provider>-ep<n>", for example
// "gogo-ep2", is the key that m_streams and the stream handler look up.
QJsonObject kaguyaEpisode(int number, const QString &provider)
{
    return {{QStringLiteral("episodeNumber"), number},
            {QStringLiteral("name"), QStringLiteral("Episode %1").arg(number)},
            {QStringLiteral("sourceEpisodeId"), QStringLiteral("%1-ep%2").arg(provider).arg(number)},
            {QStringLiteral("sourceMediaId"), QStringLiteral("m21")},
            {QStringLiteral("sourceId"), provider},
            {QStringLiteral("source"), QJsonObject{{QStringLiteral("id"), provider}}}};
}

/// A Kaguya source row; `numbers` in the order the service sends them.
QJsonObject kaguyaRow(const QString &provider, const QList<int> &numbers, const QString &id = {})
{
    // The row id defaults to "<provider>-21". An empty numbers list gives a row whose episode list
    // is empty.
    QJsonArray episodes;
    for (int number : numbers)
        episodes.append(kaguyaEpisode(number, provider));
    return {{QStringLiteral("sourceId"), provider},
            {QStringLiteral("id"), id.isEmpty() ? provider + QStringLiteral("-21") : id},
            {QStringLiteral("episodes"), episodes}};
}

QJsonObject language(const QString &name, const QString &file)
{
    return {{QStringLiteral("language"), name}, {QStringLiteral("file"), file}};
}

/// The texts (and details) of a selector model's rows.
QStringList textsOf(const SelectorModel *model, bool details = false)
{
    QStringList out;
    for (const SelectorRow &row : model->rows())
        out.append(details ? row.detail : row.text);
    return out;
}

// The handler that was installed before captureLog. Each message is passed on to it, so output
// still reaches it.
QtMessageHandler previousHandler = nullptr;

// Every message text seen during the run. Nothing here clears it, so a search can also find a line
// logged by an earlier case.
QStringList &capturedLog()
{
    static QStringList lines;
    return lines;
}

/// The player's warnings so far.
int &playerWarnings()
{
    static int count = 0;
    return count;
}

/// The service requests the app sent, without the test's own marks and without media reads: a
/// released core may still read a segment while it shuts down, which asks nothing of a service.
QList<QJsonObject> appRequests(const QList<QJsonObject> &logged)
{
    QList<QJsonObject> out;
    for (const QJsonObject &request : logged) {
        const QString path = request.value(QStringLiteral("path")).toString();
        if (!path.startsWith(QLatin1String("/test-mark/")) && !path.startsWith(QLatin1String("/media/")))
            out.append(request);
    }
    return out;
}

/// Every warning so far, of any category.
int &allWarnings()
{
    static int count = 0;
    return count;
}

// Each message is recorded. A warning raises allWarnings, and also playerWarnings when its
// category is ketra.player. Other message types are only recorded.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    capturedLog().append(message);
    if (type == QtWarningMsg)
        ++allWarnings();
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "ketra.player")
        ++playerWarnings();
    if (previousHandler)
        previousHandler(type, context, message);
}

/// An HTTP server that keeps chosen answers back until told: for answers that arrive late.
class GatedServer
{
public:
    // Listens on any free loopback port. Each connection's readyRead handles its request on that
    // socket.
    GatedServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // The loop takes every connection pending at once, not just one per signal.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRequest(socket); });
        });
    }
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    /// Answers requests whose query contains `needle` with `body`; held ones wait for release().
    void answer(const QString &needle, const QByteArray &body, bool held)
    {
        // Rules are tried in the order they were added. The first whose needle appears in the
        // request target wins.
        m_rules.append({needle, body, held});
    }
    [[nodiscard]] int waiting() const { return int(m_waiting.size()); }
    // Answers everything held, in arrival order. The list is swapped out before replying, so the
    // walk runs over a list nothing else changes.
    void release()
    {
        for (auto &[socket, body] : std::exchange(m_waiting, {}))
            reply(socket, body);
    }

private:
    struct Rule {
        QString needle;
        QByteArray body;
        bool held;
    };
    // The request target is the second space-separated word of the bytes read, for example
    // "/server/source?episode_id=gogo-ep1&…" from "GET … HTTP/1.1".
    void onRequest(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        const QString target = QString::fromUtf8(head.split(' ').value(1));
        for (const Rule &rule : std::as_const(m_rules)) {
            if (!target.contains(rule.needle))
                continue;
            if (rule.held)
                m_waiting.append({socket, rule.body});
            else
                reply(socket, rule.body);
            return;
        }
        // A target that no rule names is answered at once with a JSON null and status 200.
        reply(socket, "null");
    }
    static void reply(QTcpSocket *socket, const QByteArray &body)
    {
        // An exact Content-Length and Connection: close let the client take the body and finish.
        // The socket is then closed from this side.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer m_server;
    QList<Rule> m_rules;
    // Held sockets with the bodies they will get, in arrival order. release empties it.
    QList<std::pair<QTcpSocket *, QByteArray>> m_waiting;
};
}

class TestPlayerController : public QObject
{
    Q_OBJECT

    ServicesProcess *m_media = nullptr;
    // Replaced by serveApi in each init, so routes changed by one case do not reach the next.
    std::unique_ptr<LocalServer> m_api;
    // Holds the preferences file of each case and the path given to Instances::init.
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    // Kaguya: the rows, and the stream answer of each source episode id (a default otherwise).
    QJsonArray m_rows;
    QHash<QString, QJsonObject> m_streams;
    // Enime: how many sources the view of each episode lists (2 when not set).
    QHash<int, int> m_enimeSourceCount;
    // Whether Enime source answers carry a subtitle address. init sets it back to true.
    bool m_enimeSubtitle = true;

    [[nodiscard]] QString media(const QString &path) const { return m_media->baseUrl() + path; }

    // Two streams, HLS and then DASH labelled 1080p, and two subtitles, Spanish and then English.
    // Because English comes second, a case that ends on English shows it was picked by language
    // and not by position.
    [[nodiscard]] QJsonObject defaultStreams() const
    {
        return {{QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("file"), media(QStringLiteral("/media/hls/index.m3u8"))},
                                                                    {QStringLiteral("type"), QStringLiteral("hls")}},
                                                        QJsonObject{{QStringLiteral("file"), media(QStringLiteral("/media/dash/manifest.mpd"))},
                                                                    {QStringLiteral("type"), QStringLiteral("dash")},
                                                                    {QStringLiteral("label"), QStringLiteral("1080p")}}}},
                {QStringLiteral("subtitles"), QJsonArray{language(QStringLiteral("Spanish"), media(QStringLiteral("/subs/es.vtt"))),
                                                          language(QStringLiteral("English"), media(QStringLiteral("/subs/en.vtt")))}}};
    }

    // Source i of episode n gets id "s-n-i", priority i, and a host of gogo for odd i and zoro for
    // even i. For example, a count of 3 gives s-n-1 on gogo, s-n-2 on zoro and s-n-3 on gogo. The
    // episodes come in the order 3, 1, 2, 4, so sorting can be checked.
    [[nodiscard]] QJsonObject enimeView(int number) const
    {
        QJsonArray sources;
        const int count = m_enimeSourceCount.value(number, 2);
        for (int i = 1; i <= count; ++i) {
            const QString host = i % 2 ? QStringLiteral("gogo") : QStringLiteral("zoro");
            sources.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("s-%1-%2").arg(number).arg(i)},
                                       {QStringLiteral("url"), QStringLiteral("https://%1.example/%2-%3").arg(host).arg(number).arg(i)},
                                       {QStringLiteral("priority"), i}});
        }
        QJsonArray episodes;
        // Listed out of order on purpose. Episode names are "Chapter n", unlike Kaguya's "Episode
        // n".
        for (int n : {3, 1, 2, 4})
            episodes.append(QJsonObject{{QStringLiteral("number"), n}, {QStringLiteral("title"), QStringLiteral("Chapter %1").arg(n)}});
        return {{QStringLiteral("sources"), sources},
                {QStringLiteral("anime"), QJsonObject{{QStringLiteral("episodes"), episodes}}}};
    }

    // A new server on each call. Its routes cover Enime episodes 1 to 4 and source ids s-n-1 to
    // s-n-4 only. AppConfig is pointed at it last, so the app asks this server.
    void serveApi()
    {
        m_api = std::make_unique<LocalServer>();
        m_api->answer(QStringLiteral("/kaguya/rest/v1/kaguya_anime_source"),
                      [this](const LocalServer::Seen &) { return CannedAnswer{200, "application/json", toJson(m_rows)}; });
        m_api->answer(QStringLiteral("/kaguya-server/server/source"), [this](const LocalServer::Seen &seen) {
            // An episode id without an entry in m_streams gets defaultStreams.
            const QString episode = QUrlQuery(seen.query).queryItemValue(QStringLiteral("episode_id"));
            return CannedAnswer{200, "application/json", toJson(m_streams.value(episode, defaultStreams()))};
        });
        for (int number = 1; number <= 4; ++number) {
            m_api->answer(QStringLiteral("/enime/view/demo-slug/%1").arg(number),
                          [this, number](const LocalServer::Seen &) { return CannedAnswer{200, "application/json", toJson(enimeView(number))}; });
            for (int i = 1; i <= 4; ++i) {
                const QString id = QStringLiteral("s-%1-%2").arg(number).arg(i);
                m_api->answer(QStringLiteral("/enime/source/") + id, [this, id](const LocalServer::Seen &) {
                    QJsonObject source{{QStringLiteral("url"), QStringLiteral("https://cdn.example/") + id}};
                    if (m_enimeSubtitle)
                        source.insert(QStringLiteral("subtitle"), media(QStringLiteral("/subs/en.vtt")));
                    return CannedAnswer{200, "application/json", toJson(source)};
                });
            }
        }
        // The stream-link service always answers with the local HLS playlist, whatever url it is
        // given.
        m_api->answer(QStringLiteral("/streamlink/generate"), CannedAnswer{200, "text/plain", media(QStringLiteral("/media/hls/index.m3u8")).toUtf8()});
        AppConfig::set(TestEnv::settingsFor(m_api->url()));
    }

    // An Enime release whose number 3 and slug demo-slug are what the routes and the card case
    // use. anilistId 21 becomes the record's id.
    static QJsonObject enimeRecord()
    {
        return QJsonDocument::fromJson(R"({"image":"i.png","number":3,"airedAt":"2024-01-01T00:00:00Z","title":"Ep 3",
            "anime":{"anilistId":21,"slug":"demo-slug","title":{"romaji":"Demo"},"coverImage":"c.png","duration":24,
                     "year":2020,"genre":["Action"],"averageScore":85}})")
            .object();
    }

    // id and the romaji title are inserted after extra's keys, so they replace any keys of the
    // same name in it.
    static QJsonObject anilistRecord(int id = 21, QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("id"), id);
        extra.insert(QStringLiteral("title"), QJsonObject{{QStringLiteral("romaji"), QStringLiteral("Kaguya demo")}});
        return extra;
    }

    // Playing means a player exists, it has opened its file and no video is still loading. The
    // wait lasts up to 20 s.
    static bool playing(PlayerPageState &state)
    {
        return TestEnv::waitFor([&] { return state.player() && state.player()->opened() && !state.videoLoading(); }, 20000);
    }

    /// Waits until the chain has settled: a player, or a step that ended without one.
    static bool settled(PlayerPageState &state)
    {
        return TestEnv::waitFor([&] {
            // Nothing is loading any more, and the chain ended with a player, with not found, or
            // with a failure.
            return !state.chooser()->episodesLoading() && !state.chooser()->sourcesLoading() && !state.videoLoading()
                   && (state.player() || state.chooser()->notFound() || !state.chooser()->failure().isEmpty());
        }, 20000);
    }

    // Paths the API server saw under the prefix, with "?query" added when there was one, in
    // arrival order.
    [[nodiscard]] QStringList apiPaths(const QString &prefix) const
    {
        QStringList out;
        for (const auto &seen : m_api->seen()) {
            if (seen.path.startsWith(prefix))
                out.append(seen.path + (seen.query.isEmpty() ? QString() : u'?' + seen.query));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // Installed first, so every message of the run is counted.
        previousHandler = qInstallMessageHandler(captureLog);
        m_media = new ServicesProcess();
        QVERIFY(m_media->isRunning());
        // Instances::init needs a path. That store is then replaced case by case.
        Instances::init(m_dir.filePath(QStringLiteral("unused.json")));
        // Each case brings its own store; the one made by init is not used.
        m_prefs.reset(Instances::sp());
    }

    void cleanupTestCase()
    {
        // The store is detached from Instances before it is deleted, so Instances is not left
        // holding a deleted store.
        Instances::setPreferences(nullptr);
        m_prefs.reset();
        m_api.reset();
        delete m_media;
    }

    void init()
    {
        m_rows = QJsonArray{kaguyaRow(QStringLiteral("gogo"), {2, 1, 3})};
        m_streams.clear();
        m_enimeSourceCount.clear();
        m_enimeSubtitle = true;
        serveApi();
        // The file is removed before a new store opens the path, so no history, volume or mute
        // carries over between cases.
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.json")));
        // The old store is detached before the one that replaces it is made.
        Instances::setPreferences(nullptr);
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        Instances::setPreferences(m_prefs.get());
    }

    void enimeRecordTakesItsKeysAndPlays()
    {
        // With no pos given, the page starts at the lowest episode.
        const auto state = HeadlessPlayer::start(enimeRecord());
        QVERIFY(playing(*state));
        const QJsonObject record = state->record()->json();
        // Keys of the anime copied up, then the named ones set from it.
        QCOMPARE(record.value(QStringLiteral("id")), QJsonValue(21));
        QCOMPARE(record.value(QStringLiteral("episodes")), QJsonValue(24));
        QCOMPARE(record.value(QStringLiteral("seasonYear")), QJsonValue(2020));
        QCOMPARE(record.value(QStringLiteral("siteUrl")).toString(), m_api->url(QStringLiteral("/anilist/anime/21")));
        QCOMPARE(record.value(QStringLiteral("title")), QJsonValue(QJsonObject{{QStringLiteral("romaji"), QStringLiteral("Demo")}}));
        QCOMPARE(record.value(QStringLiteral("slug")), QJsonValue(QStringLiteral("demo-slug")));
        QCOMPARE(record.value(QStringLiteral("averageScore")), QJsonValue(85));
        QCOMPARE(record.value(QStringLiteral("fbi")), QJsonValue(false));
        // position 1: no pos was given and episode 1 is the lowest.
        QCOMPARE(record.value(QStringLiteral("position")), QJsonValue(1));
        QVERIFY(record.contains(QStringLiteral("anime")));
        // Providers named by address, the first one chosen, episodes sorted with their names.
        QCOMPARE(fields(state->chooser()->providers(), &Provider::name), (QStringList{QStringLiteral("gogoanime"), QStringLiteral("zoro")}));
        QCOMPARE(field(state->chooser()->currentProvider(), &Provider::name), QStringLiteral("gogoanime"));
        QCOMPARE(fields(state->chooser()->episodes(), &Episode::name),
                 (QStringList{QStringLiteral("Chapter 1"), QStringLiteral("Chapter 2"), QStringLiteral("Chapter 3"), QStringLiteral("Chapter 4")}));
        // One stream "Auto" from the stream-link service; the English track of the source.
        QCOMPARE(fields(state->chooser()->sources(), &Stream::label), QStringList{QStringLiteral("Auto")});
        QCOMPARE(field(state->chooser()->currentSource(), &Stream::type), QStringLiteral("hls"));
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::language), QStringLiteral("English"));
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::lang), QStringLiteral("en"));
        QCOMPARE(state->stream()->formatHint(), QStringLiteral("hls"));
        // The view of episode 1 names the providers and holds that episode's sources: asked for once.
        QCOMPARE(apiPaths(QStringLiteral("/")),
                 (QStringList{QStringLiteral("/enime/view/demo-slug/1"), QStringLiteral("/enime/source/s-1-1"),
                              QStringLiteral("/streamlink/generate?url=https%3A%2F%2Fcdn.example%2Fs-1-1")}));
        // Playback reaches the picture and the subtitle drawn by the application.
        const double start = state->player()->position();
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() > start + 0.5; }, 20000));
        // Seeks to 1 s, where the English track shows the line checked below.
        state->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return state->player()->subtitleText() == QStringLiteral("The lanterns are lit along the river."); }, 20000));
        // The history records episode 1 for id 21.
        QCOMPARE(HistoryService::getHistoryPositionById(QStringLiteral("21")), 1);
    }

    void enimePriorityPicksTheSourceOfItsRank_data()
    {
        // Episode 1 always has three sources, so provider row 2 exists. The count for episode 2
        // varies.
        QTest::addColumn<int>("laterCount");
        QTest::addColumn<QString>("requested");
        QTest::newRow("rank 3 among four sources") << 4 << QStringLiteral("/enime/source/s-2-3");
        QTest::newRow("rank 3 among two sources falls back to the first") << 2 << QStringLiteral("/enime/source/s-2-1");
    }

    void enimePriorityPicksTheSourceOfItsRank()
    {
        QFETCH(int, laterCount);
        QFETCH(QString, requested);
        // Starting at episode 2 with three providers shown, row 2 has priority 3. With four
        // sources in episode 2 that asks for s-2-3. With two there is no rank 3, and s-2-1 is
        // asked for.
        m_enimeSourceCount = {{1, 3}, {2, laterCount}};
        const auto state = HeadlessPlayer::start(enimeRecord(), 2);
        QVERIFY(playing(*state));
        QCOMPARE(field(state->chooser()->currentEpisode(), &Episode::number), QStringLiteral("2"));
        // Cleared so that only the source request made after the switch is counted.
        m_api->clearSeen();
        state->selectors()->choose(EpisodeChooser::Providers, 2);  // priority 3
        QVERIFY(TestEnv::waitFor([&] { return apiPaths(QStringLiteral("/enime/source/")).size() == 1; }));
        QCOMPARE(apiPaths(QStringLiteral("/enime/source/")), QStringList{requested});
    }

    void enimeWithoutSourcesShowsNotFoundMedia()
    {
        // A view with no sources and an empty episode list.
        m_api->answer(QStringLiteral("/enime/view/demo-slug/1"), CannedAnswer{200, "application/json", R"({"anime":{"episodes":[]}})"});
        const auto state = HeadlessPlayer::start(enimeRecord());
        QVERIFY(settled(*state));
        QVERIFY(state->chooser()->notFound());
        QVERIFY(!state->chooser()->episodesLoading());
        QCOMPARE(state->videoMessage(), QStringLiteral("Not Found Media"));
    }

    void kaguyaOffersProvidersWithEpisodesAndPrefersGogo_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("gogo second is still chosen")
            << QJsonArray{kaguyaRow(QStringLiteral("zoro"), {1}), kaguyaRow(QStringLiteral("gogo"), {1})}
            << QStringList{QStringLiteral("zoro"), QStringLiteral("gogo")} << QStringLiteral("gogo");
        QTest::newRow("no gogo: the first")
            << QJsonArray{kaguyaRow(QStringLiteral("zoro"), {1}), kaguyaRow(QStringLiteral("haho"), {1})}
            << QStringList{QStringLiteral("zoro"), QStringLiteral("haho")} << QStringLiteral("zoro");
        // episodes is null here, not an empty list.
        QJsonObject nullEpisodes = kaguyaRow(QStringLiteral("gogo"), {});
        nullEpisodes.insert(QStringLiteral("episodes"), QJsonValue::Null);
        QTest::newRow("rows without episodes are not offered")
            << QJsonArray{nullEpisodes, kaguyaRow(QStringLiteral("nine"), {}), kaguyaRow(QStringLiteral("zoro"), {1})}
            << QStringList{QStringLiteral("zoro")} << QStringLiteral("zoro");
    }

    void kaguyaOffersProvidersWithEpisodesAndPrefersGogo()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(QStringList, offered);
        QFETCH(QString, chosen);
        // The data row's rows replace init's rows for this case only.
        m_rows = rows;
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        QCOMPARE(fields(state->chooser()->providers(), &Provider::name), offered);
        QCOMPARE(field(state->chooser()->currentProvider(), &Provider::name), chosen);
        QVERIFY(!state->chooser()->notFound());
        const auto rowsAsked = apiPaths(QStringLiteral("/kaguya/"));
        QCOMPARE(rowsAsked.size(), 1);
        // One request for rows, filtered by mediaId=eq.21, the record's id.
        QVERIFY(rowsAsked.first().endsWith(QStringLiteral("&mediaId=eq.21")));
        // The first request seen carries the anonymous key and the public profile.
        QCOMPARE(m_api->seen().first().header("apikey"), QByteArray("test-anon-key"));
        QCOMPARE(m_api->seen().first().header("accept-profile"), QByteArray("public"));
    }

    void kaguyaWithoutAnyEpisodesShowsNotFoundMedia()
    {
        m_rows = QJsonArray{kaguyaRow(QStringLiteral("gogo"), {})};
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(settled(*state));
        QVERIFY(state->chooser()->notFound());
        QCOMPARE(state->chooser()->providers()->size(), 0);
        QCOMPARE(state->videoMessage(), QStringLiteral("Not Found Media"));
        QCOMPARE(state->selectors()->items(EpisodeChooser::Providers)->rowCount(), 0);
    }

    void startingEpisodeComesFromPosOrHistory_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("stored");  // history position of id 21; 0 for none
        QTest::addColumn<int>("episode");
        QTest::newRow("no pos: the lowest") << 0 << 0 << 1;
        QTest::newRow("pos 5 when the provider has it") << 5 << 0 << 5;
        QTest::newRow("pos 9 when it has not: the lowest") << 9 << 0 << 1;
        // Only pos 1 reads the history. Any other pos wins over it, and a pos the provider lacks,
        // such as 9, falls back to the lowest episode.
        QTest::newRow("pos 1 resumes from the history") << 1 << 7 << 7;
        QTest::newRow("pos 1 without history: the lowest") << 1 << 0 << 1;
        QTest::newRow("other pos ignores the history") << 3 << 7 << 3;
    }

    void startingEpisodeComesFromPosOrHistory()
    {
        QFETCH(int, pos);
        QFETCH(int, stored);
        QFETCH(int, episode);
        // Sent as 7, 3, 5, 1, and listed sorted as 1, 3, 5, 7.
        m_rows = QJsonArray{kaguyaRow(QStringLiteral("gogo"), {7, 3, 5, 1})};
        if (stored) {
            // The history is stored as JSON array text, here one entry for id 21 at the stored
            // position.
            m_prefs->setValue(QStringLiteral("history"), QString::fromUtf8(toJson(QJsonArray{anilistRecord(21, {{QStringLiteral("position"), stored}})})));
        }
        const auto state = HeadlessPlayer::start(anilistRecord(), pos);
        QVERIFY(playing(*state));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), episode);
        QCOMPARE(fields(state->chooser()->episodes(), &Episode::number),
                 (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("7")}));
        QCOMPARE(state->record()->value(QStringLiteral("position")), QJsonValue(episode));
        QCOMPARE(HistoryService::getHistoryPositionById(QStringLiteral("21")), episode);
        // The stream request names the started episode as episode_id=gogo-ep<n>&. The trailing &
        // keeps ep1 from matching ep10.
        QVERIFY(apiPaths(QStringLiteral("/kaguya-server/")).first().contains(QStringLiteral("episode_id=gogo-ep%1&").arg(episode)));
    }

    void aLatestReleaseCardOpensItsOwnEpisode()
    {
        // The card says "EP3", the history 4: the card's episode wins, neither the lowest nor the history's.
        m_prefs->setValue(QStringLiteral("history"), QString::fromUtf8(toJson(QJsonArray{anilistRecord(21, {{QStringLiteral("position"), 4}})})));
        const MediaRecordPtr record = MediaRecord::create(enimeRecord());
        VideoCardState card;
        card.setRecord(record.data());
        QCOMPARE(card.releasedEpisode(), QStringLiteral("EP3"));
        // The card's route argument carries pos 3.
        const int pos = card.routeArgument().pos;
        const auto state = HeadlessPlayer::start(enimeRecord(), pos);
        QVERIFY(playing(*state));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 3);
        QCOMPARE(field(state->chooser()->currentEpisode(), &Episode::name), QStringLiteral("Chapter 3"));
    }

    void unreadableHistoryDoesNotStopPlayback()
    {
        // Text that does not parse as JSON.
        m_prefs->setValue(QStringLiteral("history"), QStringLiteral("[{broken"));
        const auto state = HeadlessPlayer::start(anilistRecord(), 1);
        QVERIFY(playing(*state));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 1);
        // Starting playback did not rewrite the unreadable history.
        QCOMPARE(m_prefs->value(QStringLiteral("history")).toString(), QStringLiteral("[{broken"));
    }

    void providerChangeKeepsTheEpisodeNumberWhenItCan_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("episode");
        QTest::newRow("at 4, the other provider stops at 3: episode 1") << 4 << 1;
        QTest::newRow("at 2, the other provider has it") << 2 << 2;
    }

    void providerChangeKeepsTheEpisodeNumberWhenItCan()
    {
        QFETCH(int, pos);
        QFETCH(int, episode);
        // gogo has episodes 1 to 4 and zoro has 3, 2, 1. Starting at 4, zoro lacks it and its
        // first episode is taken. Starting at 2, the number is kept.
        m_rows = QJsonArray{kaguyaRow(QStringLiteral("gogo"), {1, 2, 3, 4}), kaguyaRow(QStringLiteral("zoro"), {3, 2, 1})};
        const auto state = HeadlessPlayer::start(anilistRecord(), pos);
        QVERIFY(playing(*state));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), pos);
        // Provider row 1 is zoro, the second row.
        state->selectors()->choose(EpisodeChooser::Providers, 1);
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentProvider(), &Provider::name) == QStringLiteral("zoro"); }));
        QVERIFY(playing(*state));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), episode);
        QCOMPARE(HistoryService::getHistoryPositionById(QStringLiteral("21")), episode);
        // The episode key is zoro's source episode id for that number.
        QCOMPARE(field(state->chooser()->currentEpisode(), &Episode::episodeKey), QStringLiteral("zoro-ep%1").arg(episode));
    }

    void englishSubtitleIsChosenAgainOnEveryStream_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("first");
        QTest::newRow("Spanish, English") << QStringList{QStringLiteral("Spanish"), QStringLiteral("English")} << QStringLiteral("English");
        QTest::newRow("Spanish, French") << QStringList{QStringLiteral("Spanish"), QStringLiteral("French")} << QStringLiteral("Spanish");
    }

    void englishSubtitleIsChosenAgainOnEveryStream()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, first);
        QJsonObject streams = defaultStreams();
        QJsonArray subtitles;
        // English points to en.vtt and every other language to es.vtt, so the drawn text shows
        // which file is playing.
        for (const QString &name : languages)
            subtitles.append(language(name, media(name == QLatin1String("English") ? QStringLiteral("/subs/en.vtt") : QStringLiteral("/subs/es.vtt"))));
        streams.insert(QStringLiteral("subtitles"), subtitles);
        m_streams.insert(QStringLiteral("gogo-ep1"), streams);
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSubtitle(), &Subtitle::language) == first; }));
        // Row 0 is chosen by hand, and it is Spanish in both data rows.
        state->selectors()->choose(EpisodeChooser::Subtitles, 0);
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSubtitle(), &Subtitle::language) == languages.first(); }));
        state->player()->setPaused(true);
        state->player()->seekTo(1);
        // A Spanish line at 1 s proves the chosen track is the one drawn.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->subtitleText() == QStringLiteral("Las linternas brillan junto al río."); }, 20000));
        // Another stream: the English track, or the first, again.
        state->selectors()->choose(EpisodeChooser::Sources, 1);
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSource(), &Stream::type) == QStringLiteral("dash"); }));
        QVERIFY(playing(*state));
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSubtitle(), &Subtitle::language) == first; }));
    }

    void streamsOpenWithTheirHint_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("hint");
        QTest::newRow("dash from gogo has its hint") << QStringLiteral("gogo") << QStringLiteral("dash");
        QTest::newRow("dash from haho has none") << QStringLiteral("haho") << QString();
        QTest::newRow("dash from bestdubbedanime has none") << QStringLiteral("bestdubbedanime") << QString();
    }

    void streamsOpenWithTheirHint()
    {
        QFETCH(QString, provider);
        QFETCH(QString, hint);
        m_rows = QJsonArray{kaguyaRow(provider, {1})};
        // A single DASH stream without subtitles. Only the provider changes whether the hint is
        // kept.
        m_streams.insert(provider + QStringLiteral("-ep1"),
                         QJsonObject{{QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("file"), media(QStringLiteral("/media/dash/manifest.mpd"))},
                                                                                        {QStringLiteral("type"), QStringLiteral("dash")}}}}});
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        // An empty hint still plays without error.
        QCOMPARE(state->stream()->formatHint(), hint);
        QVERIFY(!state->player()->hasError());
        QVERIFY(!state->chooser()->subtitles());  // the answer has no "subtitles"
    }

    void theCurrentStreamIsNotReopened()
    {
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        // Settled once the subtitle's cues are in the player.
        state->player()->setPaused(true);
        state->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return !state->player()->subtitleText().isEmpty(); }, 20000));
        MpvPlayer *player = state->player();
        QSignalSpy changes(state.get(), &PlayerPageState::stateChanged);
        // Row 0 is the stream already playing. Choosing it keeps the same player and emits no
        // stateChanged.
        state->selectors()->choose(EpisodeChooser::Sources, 0);
        QCOMPARE(state->player(), player);
        QCOMPARE(changes.count(), 0);
    }

    void anotherEpisodeOpensItsStreamEvenAtTheSameAddress()
    {
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        const QPointer<MpvPlayer> first = state->player();
        // Episode 2 gets the same default stream address as episode 1, yet a new player is made.
        state->selectors()->choose(EpisodeChooser::Episodes, 1);
        QVERIFY(TestEnv::waitFor([&] { return state->player() && state->player() != first; }, 20000));
        QVERIFY(playing(*state));
        QCOMPARE(state->player()->url(), media(QStringLiteral("/media/hls/index.m3u8")));
        QCOMPARE(field(state->chooser()->currentSource(), &Stream::file), media(QStringLiteral("/media/hls/index.m3u8")));
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSubtitle(), &Subtitle::language) == QStringLiteral("English"); }));
    }

    void aChoiceWhileAStreamOpensIsRefusedButKept()
    {
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(TestEnv::waitFor([&] { return state->videoLoading(); }));
        // Chosen while the first stream still opens. The choice is refused with a toast, but the
        // DASH row stays current while the HLS stream is the one that plays.
        state->selectors()->choose(EpisodeChooser::Sources, 1);
        QVERIFY(toasts.count() >= 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Previous video is loading"));
        QCOMPARE(field(state->chooser()->currentSource(), &Stream::type), QStringLiteral("dash"));
        QVERIFY(playing(*state));
        QCOMPARE(state->player()->url(), media(QStringLiteral("/media/hls/index.m3u8")));
    }

    void aStreamChosenWhileAnotherOpensStillDrawsTheChosenSubtitle()
    {
        const auto state = HeadlessPlayer::start(anilistRecord());
        // The stream is known but still loading, so the choice lands in the middle of opening.
        QVERIFY(TestEnv::waitFor([&] { return state->videoLoading() && state->stream(); }));
        state->selectors()->choose(EpisodeChooser::Sources, 1);
        QVERIFY(playing(*state));
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::language), QStringLiteral("English"));
        // The stream that plays draws the track its row names.
        state->player()->setPaused(true);
        state->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return state->player()->subtitleText() == QStringLiteral("The lanterns are lit along the river."); }, 20000));
    }

    void levelsCarryOverToTheNextStreamAndVolumeAndMuteToTheNextRun()
    {
        {
            const auto state = HeadlessPlayer::start(anilistRecord());
            QVERIFY(playing(*state));
            const QPointer<MpvPlayer> first = state->player();
            first->setVolume(40);
            first->setMuted(true);
            first->setSpeed(1.5);
            // The values are set through the player and are waited for until it reports them.
            QVERIFY(TestEnv::waitFor([&] { return first->volume() == 40 && first->muted() && first->speed() == 1.5; }));
            state->selectors()->choose(EpisodeChooser::Episodes, 1);
            QVERIFY(TestEnv::waitFor([&] { return state->player() && state->player() != first.data(); }, 20000));
            QVERIFY(playing(*state));
            QCOMPARE(state->player()->volume(), 40.0);
            QVERIFY(state->player()->muted());
            QCOMPARE(state->player()->speed(), 1.5);
        }
        // The next run reads its store from disk: volume and mute are there, the speed is not.
        QVERIFY(m_prefs->flush());
        // A new store from the same path, read the way a new run would read it.
        m_prefs = std::make_unique<Preferences>(m_prefs->path());
        Instances::setPreferences(m_prefs.get());
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        QCOMPARE(state->player()->volume(), 40.0);
        QVERIFY(state->player()->muted());
        // The speed is back at 1.0 in the new run.
        QCOMPARE(state->player()->speed(), 1.0);
    }

    void addressesThatAreNotWebAreNeverOpened_data()
    {
        QTest::addColumn<bool>("enime");
        QTest::addColumn<QString>("address");
        // Local files of demo media, opened successfully elsewhere in this test, so only the
        // address check keeps them from playing.
        const QString demo = QStringLiteral(KETRA_DEMO_MEDIA_DIR "/media/demo.mp4");
        QTest::newRow("file URL") << false << QUrl::fromLocalFile(demo).toString();
        QTest::newRow("bare path") << false << demo;
        QTest::newRow("av") << false << QStringLiteral("av://lavfi:testsrc");
        QTest::newRow("lavfi") << false << QStringLiteral("lavfi://testsrc");
        QTest::newRow("edl") << false << QStringLiteral("edl://") + demo;
        QTest::newRow("memory") << false << QStringLiteral("memory://#EXTM3U");
        QTest::newRow("fd") << false << QStringLiteral("fd://0");
        QTest::newRow("ftp") << false << QStringLiteral("ftp://127.0.0.1/demo.mp4");
        QTest::newRow("http without a host") << false << QStringLiteral("http:///media/demo.mp4");
        // For Enime rows, the address comes back from the stream link.
        QTest::newRow("stream link answering a file URL") << true << QUrl::fromLocalFile(demo).toString();
        QTest::newRow("stream link answering lavfi") << true << QStringLiteral("lavfi://testsrc");
    }

    void addressesThatAreNotWebAreNeverOpened()
    {
        QFETCH(bool, enime);
        QFETCH(QString, address);
        if (enime) {
            m_api->answer(QStringLiteral("/streamlink/generate"), CannedAnswer{200, "text/plain", address.toUtf8()});
        } else {
            m_streams.insert(QStringLiteral("gogo-ep1"),
                             QJsonObject{{QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("file"), address}, {QStringLiteral("type"), QStringLiteral("mp4")}}}},
                                         {QStringLiteral("subtitles"), QJsonArray{language(QStringLiteral("English"), media(QStringLiteral("/subs/en.vtt")))}}});
        }
        // Taken before start, so exactly one player warning must be logged for the refusal.
        const int warningsBefore = playerWarnings();
        const auto state = HeadlessPlayer::start(enime ? enimeRecord() : anilistRecord());
        QVERIFY(TestEnv::waitFor([&] { return !state->refusal().isEmpty(); }, 20000));
        QVERIFY(!state->videoLoading());
        QVERIFY(!state->player());
        QVERIFY(!state->stream());
        // The core made at the start (off the thread, so it may come after the refusal) was never
        // given the address.
        QVERIFY(TestEnv::waitFor([&] { return state->surface(); }));
        QVERIFY(state->surface()->unused());
        QCOMPARE(state->videoMessage(), state->refusal());
        // There is no address to cast either.
        QCOMPARE(state->cast()->address(), QString());
        QCOMPARE(playerWarnings() - warningsBefore, 1);
    }

    void subtitleAddressesThatAreNotWebAreNeverRead_data()
    {
        QTest::addColumn<QString>("address");
        const QString vtt = QStringLiteral(KETRA_DEMO_MEDIA_DIR "/subs/en.vtt");
        QTest::newRow("file URL") << QUrl::fromLocalFile(vtt).toString();
        QTest::newRow("bare path") << vtt;
    }

    void subtitleAddressesThatAreNotWebAreNeverRead()
    {
        QFETCH(QString, address);
        QJsonObject streams = defaultStreams();
        streams.insert(QStringLiteral("subtitles"), QJsonArray{language(QStringLiteral("English"), address)});
        m_streams.insert(QStringLiteral("gogo-ep1"), streams);
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        // The refused subtitle shows as the chooser's failure while playback goes on.
        QVERIFY(TestEnv::waitFor([&] { return state->chooser()->failure() == QStringLiteral("Failed to load the subtitle"); }));
        state->player()->setPaused(true);
        state->player()->seekTo(1.5);
        // Once the position passes 1.2 s, no subtitle text is drawn.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() > 1.2; }, 20000));
        QCOMPARE(state->player()->subtitleText(), QString());
        QVERIFY(!state->player()->hasError());
        // English stays the current subtitle although it failed.
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::language), QStringLiteral("English"));
    }

    void aStreamWithoutFileIsNotFoundUntilAnotherIsChosen()
    {
        // The first source has no file. The second is a local mp4.
        m_streams.insert(QStringLiteral("gogo-ep1"),
                         QJsonObject{{QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("hls")}},
                                                                            QJsonObject{{QStringLiteral("file"), media(QStringLiteral("/media/demo.mp4"))},
                                                                                        {QStringLiteral("type"), QStringLiteral("mp4")}}}}});
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(settled(*state));
        QVERIFY(state->chooser()->notFound());
        QVERIFY(!state->showsPlayer());
        QCOMPARE(state->videoMessage(), QStringLiteral("Not Found Media"));
        state->selectors()->choose(EpisodeChooser::Sources, 1);
        QVERIFY(playing(*state));
        // notFound stays set after the playable source is chosen. Only showsPlayer turns on.
        QVERIFY(state->chooser()->notFound());
        QVERIFY(state->showsPlayer());
        QCOMPARE(state->stream()->formatHint(), QString());
    }

    void brokenStreamGivesThePlayerItsError()
    {
        m_streams.insert(QStringLiteral("gogo-ep1"),
                         QJsonObject{{QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("file"), media(QStringLiteral("/media/broken.m3u8"))},
                                                                                        {QStringLiteral("type"), QStringLiteral("hls")}}}},
                                     {QStringLiteral("subtitles"), QJsonArray{language(QStringLiteral("English"), media(QStringLiteral("/subs/en.vtt")))}}});
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        // The broken playlist still gives a player, which reports its error.
        QVERIFY(state->player()->hasError());
        QVERIFY(state->showsPlayer());
        // A subtitle for a failed player is only marked.
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::language), QStringLiteral("English"));
        // The web player address is play.html with src and subtitle, each percent-encoded.
        QCOMPARE(state->cast()->webPlayerAddress(),
                 m_api->url(QStringLiteral("/play.html?src=")) + QString::fromLatin1(QUrl::toPercentEncoding(media(QStringLiteral("/media/broken.m3u8"))))
                     + QStringLiteral("&subtitle=") + QString::fromLatin1(QUrl::toPercentEncoding(media(QStringLiteral("/subs/en.vtt")))));
        // "Playing On Web" is offered for a web stream and hands the address to the desktop's browser.
        QVERIFY(state->cast()->offersWebPlayer());
        QUrl opened;
        // Receives the URL the desktop is asked to open.
        UrlCatcher catcher([&](const QUrl &url) { opened = url; });
        state->cast()->playOnWeb();
        QVERIFY(TestEnv::waitFor([&] { return opened.isValid(); }));
        QCOMPARE(opened.toString(QUrl::FullyEncoded), state->cast()->webPlayerAddress());
    }

    void failedRequestsEndTheirStepAndSaySo_data()
    {
        QTest::addColumn<bool>("enime");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("Kaguya rows") << false << QStringLiteral("/kaguya/rest/v1/kaguya_anime_source") << 500
                                     << QStringLiteral("Failed to load the episodes");
        QTest::newRow("Kaguya streams") << false << QStringLiteral("/kaguya-server/server/source") << 404
                                        << QStringLiteral("Failed to load the sources");
        QTest::newRow("Enime view") << true << QStringLiteral("/enime/view/demo-slug/1") << 500
                                    << QStringLiteral("Failed to load the episodes");
        QTest::newRow("Enime source") << true << QStringLiteral("/enime/source/s-1-1") << 404
                                      << QStringLiteral("Failed to load the source");
        QTest::newRow("stream link") << true << QStringLiteral("/streamlink/generate") << 502
                                     << QStringLiteral("Failed to load the stream address");
    }

    void failedRequestsEndTheirStepAndSaySo()
    {
        QFETCH(bool, enime);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Overrides that path with a failing answer. init makes a new server, so the override
        // lasts for this case only.
        m_api->answer(path, CannedAnswer{status, "text/plain", "service down"});
        const auto state = HeadlessPlayer::start(enime ? enimeRecord() : anilistRecord());
        QVERIFY(settled(*state));
        QCOMPARE(state->chooser()->failure(), message);
        QCOMPARE(state->videoMessage(), message);
        QVERIFY(!state->chooser()->episodesLoading());
        QVERIFY(!state->chooser()->sourcesLoading());
        QVERIFY(!state->videoLoading());
        QVERIFY(!state->player());
    }

    void aFailedRowOffersRetryThatRepeatsItsStep_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("row");
        QTest::newRow("providers") << QStringLiteral("/kaguya/rest/v1/kaguya_anime_source") << int(EpisodeChooser::Providers)
                                   << QStringLiteral("providers");
        QTest::newRow("sources") << QStringLiteral("/kaguya-server/server/source") << int(EpisodeChooser::Sources) << QStringLiteral("sources");
    }

    void aFailedRowOffersRetryThatRepeatsItsStep()
    {
        QFETCH(QString, path);
        QFETCH(int, selector);
        QFETCH(QString, row);
        // The cues are read once from disk, so the flaky route serves the same file.
        QFile vtt(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/subs/en.vtt"));
        QVERIFY(vtt.open(QIODevice::ReadOnly));
        const QByteArray cues = vtt.readAll();
        QJsonObject streams = defaultStreams();
        streams.insert(QStringLiteral("subtitles"), QJsonArray{language(QStringLiteral("English"), m_api->url(QStringLiteral("/subs/flaky.vtt")))});
        m_streams.insert(QStringLiteral("gogo-ep1"), streams);
        m_api->answer(QStringLiteral("/subs/flaky.vtt"), CannedAnswer{200, "text/vtt", cues});
        // The step's service fails once, then answers as before.
        int failures = 1;
        // The answer the path gives when it is not failing: the Kaguya rows, the cues, or the
        // streams of the requested episode.
        const auto normal = [this, &path, &cues](const LocalServer::Seen &seen) {
            if (path.startsWith(QLatin1String("/kaguya/")))
                return CannedAnswer{200, "application/json", toJson(m_rows)};
            if (path.startsWith(QLatin1String("/subs/")))
                return CannedAnswer{200, "text/vtt", cues};
            const QString episode = QUrlQuery(seen.query).queryItemValue(QStringLiteral("episode_id"));
            return CannedAnswer{200, "application/json", toJson(m_streams.value(episode, defaultStreams()))};
        };
        // failures-- tests before it decrements: the first call sees 1 and fails, and later calls
        // see 0 or less and get the normal answer.
        m_api->answer(path, [&failures, normal](const LocalServer::Seen &seen) {
            return failures-- > 0 ? CannedAnswer{500, "text/plain", "down"} : normal(seen);
        });
        const auto state = HeadlessPlayer::start(anilistRecord());
        auto failed = [&] {
            for (const SelectorRow &r : state->selectors()->segments()->rows()) {
                if (r.name == row)
                    return r.failed;
            }
            return false;
        };
        QVERIFY(TestEnv::waitFor(failed, 20000));
        // Only the failed step's own segment row is marked.
        for (const SelectorRow &r : state->selectors()->segments()->rows())
            QCOMPARE(r.failed, r.name == row);
        // The requests so far, kept to count the retry.
        const int asked = int(apiPaths(path).size());
        // A tap on the failed row repeats that step instead of opening its list.
        QVERIFY(!state->selectors()->tapSegment(selector));
        QVERIFY(TestEnv::waitFor([&] { return !failed(); }));
        QVERIFY(playing(*state));
        QVERIFY(TestEnv::waitFor([&] { return state->chooser()->failure().isEmpty() && state->chooser()->currentSubtitle().has_value(); }, 20000));
        // The subtitle is chosen before its file is asked for again.
        QVERIFY(TestEnv::waitFor([&] { return apiPaths(path).size() == asked + 1; }));
        state->player()->setPaused(true);
        state->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return !state->player()->subtitleText().isEmpty(); }, 20000));
        // A row that did not fail opens its list as before.
        QVERIFY(state->selectors()->tapSegment(selector));
    }

    // A subtitle that fails is marked in its list; the row stays a list, so another subtitle can be
    // picked at once, and picking the failed one again asks for it again.
    void aFailedSubtitleLeavesTheRowUsable()
    {
        QFile english(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/subs/en.vtt"));
        QFile spanish(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/subs/es.vtt"));
        QVERIFY(english.open(QIODevice::ReadOnly) && spanish.open(QIODevice::ReadOnly));
        const QByteArray englishCues = english.readAll();
        QJsonObject streams = defaultStreams();
        streams.insert(QStringLiteral("subtitles"), QJsonArray{language(QStringLiteral("English"), m_api->url(QStringLiteral("/subs/flaky.vtt"))),
                                                               language(QStringLiteral("Spanish"), m_api->url(QStringLiteral("/subs/es.vtt")))});
        m_streams.insert(QStringLiteral("gogo-ep1"), streams);
        m_api->answer(QStringLiteral("/subs/es.vtt"), CannedAnswer{200, "text/vtt", spanish.readAll()});
        // Same post-decrement: the English file fails once, then serves its cues.
        int failures = 1;
        m_api->answer(QStringLiteral("/subs/flaky.vtt"), [&failures, englishCues](const LocalServer::Seen &) {
            return failures-- > 0 ? CannedAnswer{500, "text/plain", "down"} : CannedAnswer{200, "text/vtt", englishCues};
        });
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        QVERIFY(TestEnv::waitFor([&] { return !state->chooser()->failedSubtitles().isEmpty(); }, 20000));
        auto subtitleRow = [&] {
            for (const SelectorRow &r : state->selectors()->segments()->rows()) {
                if (r.name == QLatin1String("subtitles"))
                    return r;
            }
            return SelectorRow{};
        };
        // The segment row is not marked. The mark sits on the English item in its list.
        QCOMPARE(subtitleRow().failed, false);
        // Details: "Failed" for English, nothing for Spanish.
        QCOMPARE(textsOf(state->selectors()->items(EpisodeChooser::Subtitles), true), (QStringList{QStringLiteral("Failed"), QString()}));
        QCOMPARE(state->selectors()->items(EpisodeChooser::Subtitles)->rows().at(0).failed, true);
        QVERIFY(state->selectors()->tapSegment(EpisodeChooser::Subtitles));  // opens the list, as any row
        state->selectors()->choose(EpisodeChooser::Subtitles, 1);
        QVERIFY(TestEnv::waitFor([&] { return field(state->chooser()->currentSubtitle(), &Subtitle::language) == QLatin1String("Spanish"); }));
        state->player()->setPaused(true);
        state->player()->seekTo(1);
        QVERIFY(TestEnv::waitFor([&] { return !state->player()->subtitleText().isEmpty(); }, 20000));
        // The failed one, picked again, is asked for again and loses its mark.
        state->selectors()->choose(EpisodeChooser::Subtitles, 0);
        QVERIFY(TestEnv::waitFor([&] { return state->chooser()->failedSubtitles().isEmpty(); }, 20000));
        QCOMPARE(field(state->chooser()->currentSubtitle(), &Subtitle::language), QStringLiteral("English"));
        QCOMPARE(textsOf(state->selectors()->items(EpisodeChooser::Subtitles), true), (QStringList{QString(), QString()}));
        // flaky.vtt was asked for twice: the failure and the new request.
        QCOMPARE(apiPaths(QStringLiteral("/subs/flaky.vtt")).size(), 2);
    }

    void aFileWithoutServiceSubtitlesShowsItsOwnDefaultTrack()
    {
        m_streams.insert(QStringLiteral("gogo-ep1"),
                         QJsonObject{{QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("file"), media(QStringLiteral("/media/tracks.mkv"))},
                                                                                         {QStringLiteral("type"), QStringLiteral("mkv")}}}}});
        const auto state = HeadlessPlayer::start(anilistRecord());
        QVERIFY(playing(*state));
        // With no service subtitles, the mkv's own tracks fill the Subtitles and Audio lists.
        QVERIFY(TestEnv::waitFor([&] { return state->tracks()->fileSubtitle() == 1; }, 20000));
        QCOMPARE(textsOf(state->selectors()->items(EpisodeChooser::Subtitles)),
                 (QStringList{QStringLiteral("English · Signs & Songs (ASS)"), QStringLiteral("Spanish (SRT)")}));
        QCOMPARE(textsOf(state->selectors()->items(EpisodeChooser::Audio)), (QStringList{QStringLiteral("Japanese · Original"), QStringLiteral("English · Dub")}));
    }

    void selectorsMarkTheCurrentChoiceAndWatchedEpisodes()
    {
        // The history held episode 3 (so 1 was gone past); a saved place counts 5 as seen, one
        // stopped early leaves 7 unseen.
        m_prefs->setValue(QStringLiteral("history"), QString::fromUtf8(toJson(QJsonArray{anilistRecord(21, {{QStringLiteral("position"), 3}})})));
        PositionStore::instance()->save({{QStringLiteral("21"), QStringLiteral("zoro"), 5}, 1400, 1440, true});
        PositionStore::instance()->save({{QStringLiteral("21"), QStringLiteral("gogo"), 7}, 60, 1440, false});
        m_rows = QJsonArray{kaguyaRow(QStringLiteral("gogo"), {7, 3, 5, 1})};
        const auto state = HeadlessPlayer::start(anilistRecord(), 5);
        QVERIFY(playing(*state));
        // One digit per row, the watched or the current flag, joined into a string. For the rows 1
        // 3 5 7, "0010" marks episode 5.
        const auto marks = [&](EpisodeChooser::Selector selector, bool watched) {
            QStringList out;
            for (const SelectorRow &row : state->selectors()->items(selector)->rows())
                out.append(QString::number(watched ? row.watched : row.current));
            return out.join(QString());
        };
        QCOMPARE(textsOf(state->selectors()->items(EpisodeChooser::Episodes)).size(), 4);
        QCOMPARE(marks(EpisodeChooser::Episodes, false), QStringLiteral("0010"));  // 1 3 5 7: 5 plays
        QCOMPARE(state->selectors()->items(EpisodeChooser::Episodes)->currentRow(), 2);
        // Episodes 1 and 5 are watched. 3 and 7 are not.
        QCOMPARE(marks(EpisodeChooser::Episodes, true), QStringLiteral("1010"));
        QCOMPARE(marks(EpisodeChooser::Providers, false), QStringLiteral("1"));
        QCOMPARE(marks(EpisodeChooser::Sources, false).count(u'1'), 1);
        QCOMPARE(state->selectors()->items(EpisodeChooser::Sources)->currentRow(), int(state->chooser()->sources()->indexOf(*state->chooser()->currentSource())));

        // 7 watched elsewhere meanwhile: it is ticked; chosen, the current mark follows.
        PositionStore::instance()->save({{QStringLiteral("21"), QStringLiteral("zoro"), 7}, 1430, 1440, true});
        // The stored change reaches the marks without a reload, and 7 becomes ticked.
        QVERIFY(TestEnv::waitFor([&] { return marks(EpisodeChooser::Episodes, true) == QLatin1String("1011"); }));
        QSignalSpy moved(state->selectors()->items(EpisodeChooser::Episodes), &SelectorModel::currentRowChanged);
        // Row 3 is episode 7.
        state->selectors()->choose(EpisodeChooser::Episodes, 3);
        QVERIFY(TestEnv::waitFor([&] { return state->selectors()->items(EpisodeChooser::Episodes)->currentRow() == 3; }));
        QVERIFY(!moved.isEmpty());
        QCOMPARE(marks(EpisodeChooser::Episodes, false), QStringLiteral("0001"));
    }

    void lateAnswersForAnOldEpisodeAreDropped()
    {
        // Streams go through the gated server, while rows still come from m_api.
        GatedServer slow;
        QJsonObject settings = TestEnv::settingsFor(m_api->url());
        settings.insert(QStringLiteral("kaguyaServerUrl"), slow.url());
        AppConfig::set(settings);
        auto streamsOf = [this](const QString &file) {
            return toJson(QJsonObject{{QStringLiteral("sources"), QJsonArray{QJsonObject{{QStringLiteral("file"), media(file)}, {QStringLiteral("type"), QStringLiteral("mp4")}}}}});
        };
        // Episode 1's streams are held. Episode 2's are answered at once with demo.mp4.
        slow.answer(QStringLiteral("episode_id=gogo-ep1&"), streamsOf(QStringLiteral("/media/hls/index.m3u8")), true);
        slow.answer(QStringLiteral("episode_id=gogo-ep2&"), streamsOf(QStringLiteral("/media/demo.mp4")), false);
        const auto state = HeadlessPlayer::start(anilistRecord());
        // The held request for episode 1 has arrived.
        QVERIFY(TestEnv::waitFor([&] { return slow.waiting() == 1; }));
        state->selectors()->choose(EpisodeChooser::Episodes, 1);
        QVERIFY(playing(*state));
        QCOMPARE(state->player()->url(), media(QStringLiteral("/media/demo.mp4")));
        // Released after episode 2 plays. The late answer must be logged as dropped and change
        // nothing.
        slow.release();
        QVERIFY(TestEnv::waitFor([] { return capturedLog().contains(QStringLiteral("dropped the streams of an episode that is no longer current")); }));
        QCOMPARE(state->chooser()->currentEpisodeNumber(), 2);
        QCOMPARE(field(state->chooser()->currentSource(), &Stream::file), media(QStringLiteral("/media/demo.mp4")));
        QCOMPARE(fields(state->chooser()->sources(), &Stream::file), QStringList{media(QStringLiteral("/media/demo.mp4"))});
        QCOMPARE(state->player()->url(), media(QStringLiteral("/media/demo.mp4")));
        QVERIFY(!state->chooser()->sourcesLoading());
    }

    void historyKeepsOneEntryPerAnimeInPlayingOrder()
    {
        // Plays 1, then 2, then 1 again. Id 2 is adult and starts at pos 3. Id 1 starts at pos 0,
        // so at episode 1.
        for (int id : {1, 2, 1}) {
            const auto state = HeadlessPlayer::start(anilistRecord(id, {{QStringLiteral("isAdult"), id == 2}}), id == 1 ? 0 : 3);
            QVERIFY(playing(*state));
        }
        // Waits until the history on disk matches the one in memory, so it has been written.
        QVERIFY(TestEnv::waitFor([&] { return Preferences(m_prefs->path()).value(QStringLiteral("history")) == m_prefs->value(QStringLiteral("history")); }));
        const QJsonArray history = HistoryService::getHistory();
        // Two entries: id 1 played again does not add a second entry.
        QCOMPARE(history.size(), 2);
        const QJsonObject second = history.at(0).toObject(), first = history.at(1).toObject();
        QCOMPARE(second.value(QStringLiteral("id")), QJsonValue(2));
        QCOMPARE(second.value(QStringLiteral("position")), QJsonValue(3));
        // fbi is true for the isAdult record.
        QCOMPARE(second.value(QStringLiteral("fbi")), QJsonValue(true));
        QCOMPARE(first.value(QStringLiteral("id")), QJsonValue(1));
        QCOMPARE(first.value(QStringLiteral("position")), QJsonValue(1));
        QCOMPARE(first.value(QStringLiteral("fbi")), QJsonValue(false));
        QCOMPARE(first.value(QStringLiteral("title")).toObject().value(QStringLiteral("romaji")), QJsonValue(QStringLiteral("Kaguya demo")));
    }

    void selectorRowsFollowTheChain()
    {
        // 12 gogo episodes, and 2 zoro episodes under the row id zoro-21-dub.
        m_rows = QJsonArray{kaguyaRow(QStringLiteral("gogo"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                            kaguyaRow(QStringLiteral("zoro"), {1, 2}, QStringLiteral("zoro-21-dub"))};
        const auto state = HeadlessPlayer::start(anilistRecord());
        // Before the providers arrive: the provider row alone, busy.
        auto rows = [&] {
            QStringList out;
            for (const SelectorRow &row : state->selectors()->segments()->rows())
                out.append(row.text + u'|' + row.detail + (row.busy ? QStringLiteral("|busy") : QString()));
            return out;
        };
        QCOMPARE(rows(), QStringList{QStringLiteral("Providers ||busy")});
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        // Tapping the busy row opens nothing and shows the loading toast.
        QVERIFY(!state->selectors()->tapSegment(EpisodeChooser::Providers));
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("LOADING\u00B7\u00B7\u00B7"));
        // Casting before any stream is refused with "Empty Source".
        QVERIFY(!state->cast()->canCast());
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Empty Source"));
        // Before a stream, the video area asks for a source.
        QCOMPARE(state->videoMessage(), QStringLiteral("Please select source"));
        QVERIFY(playing(*state));
        QVERIFY(TestEnv::waitFor([&] { return state->chooser()->currentSubtitle().has_value(); }));
        QCOMPARE(rows(), (QStringList{QStringLiteral("Providers (2)|gogo"), QStringLiteral("Episodes (12)|Episode 1"),
                                      QStringLiteral("Sources (2)|hls"), QStringLiteral("Subtitles (2)|English")}));
        QVERIFY(state->selectors()->tapSegment(EpisodeChooser::Episodes));
        QVERIFY(state->cast()->canCast());
        QCOMPARE(state->cast()->address(), media(QStringLiteral("/media/hls/index.m3u8")));
        const SelectorModel *providers = state->selectors()->items(EpisodeChooser::Providers);
        QCOMPARE(textsOf(providers), (QStringList{QStringLiteral("gogo"), QStringLiteral("zoro")}));
        // Provider details: " 12" for gogo, and "dub 2" for the row with id zoro-21-dub.
        QCOMPARE(textsOf(providers, true), (QStringList{QStringLiteral(" 12"), QStringLiteral("dub 2")}));
        QCOMPARE(textsOf(state->selectors()->items(EpisodeChooser::Sources)), (QStringList{QStringLiteral("hls"), QStringLiteral("1080p")}));
    }

    void leavingThePageWhileItLoadsIsQuiet()
    {
        for (int step = 0; step < 4; ++step) {
            auto state = HeadlessPlayer::start(step == 0 ? enimeRecord() : anilistRecord());
            // Leave at different stages: at once, with providers known, while the stream opens,
            // while the old stream of another episode ends.
            if (step == 1)
                QVERIFY(TestEnv::waitFor([&] { return !state->chooser()->episodesLoading(); }));
            if (step == 2)
                QVERIFY(TestEnv::waitFor([&] { return state->videoLoading() && state->stream(); }));
            if (step == 3) {
                QVERIFY(playing(*state));
                // Posted as the old stream starts ending, so it runs before that end is reported.
                bool left = false;
                connect(state.get(), &PlayerPageState::stateChanged, this, [&] {
                    if (!left && state->videoLoading() && !state->stream()) {
                        left = true;
                        // Queued, so the reset runs after this handler returns, not inside the
                        // signal.
                        QMetaObject::invokeMethod(this, [&] { state.reset(); }, Qt::QueuedConnection);
                    }
                });
                state->selectors()->choose(EpisodeChooser::Episodes, 1);
                // Waits until the queued reset has run.
                QVERIFY(TestEnv::waitFor([&] { return !state; }));
            }
            // Leaves the page for steps 0 to 2. At step 3 it is already gone.
            state.reset();
            // What was sent before the page went is logged before this mark; nothing may follow
            // it, even once the late answers have come back and been dropped.
            const int warnings = allWarnings();
            // Counted now and again after 300 ms. Any request past the first count was sent after
            // the page was gone.
            const qsizetype sent = appRequests(m_media->requestsBeforeMark(QString())).size();
            QTest::qWait(300);
            const QList<QJsonObject> later = appRequests(m_media->requestsBeforeMark(QString())).mid(sent);
            QStringList paths;
            for (const QJsonObject &request : later)
                paths.append(request.value(QStringLiteral("path")).toString());
            QVERIFY2(later.isEmpty(), qPrintable(paths.join(u' ')));
            // No warning was logged in that time either.
            QCOMPARE(allWarnings(), warnings);
        }
    }
};

// No keyring option, unlike the account tests.
KETRA_TEST_MAIN(TestPlayerController)

#include "test_player_controller.moc"
