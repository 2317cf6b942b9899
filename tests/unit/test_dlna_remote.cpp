// Casting that plays: the stream chosen by the device's Sink list, and the remote control's
// polling, actions, stall notice and faults, against the fake renderer on 127.0.0.1.
#include "cast/cast_remote_state.h"
#include "cast/cast_sender.h"
#include "cast/device_manager.h"
#include "cast/dlna_manager.h"
#include "cast/stall_watch.h"
#include "cast/stream_choice.h"
#include "cast/upnp_time.h"
#include "core/app_config.h"
#include "core/toast.h"
#include "support/fake_renderer.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

using namespace std::chrono_literals;
// Registers CastCandidate with the meta-type system so QTest data columns can hold
// QList<CastCandidate>.
Q_DECLARE_METATYPE(CastCandidate)

namespace {
// The demo's three streams of one episode, HLS the current one.
const CastCandidate kHls{QStringLiteral("http://127.0.0.1:8947/media/hls/index.m3u8"), QStringLiteral("hls")};
const CastCandidate kDash{QStringLiteral("http://127.0.0.1:8947/media/dash/manifest.mpd"), QStringLiteral("dash")};
const CastCandidate kMp4{QStringLiteral("http://127.0.0.1:8947/media/demo.mp4"), QStringLiteral("mp4")};
// HLS comes first, so it is the current stream. The rows show it is the one sent when nothing
// listed fits or only manifests fit.
const QList<CastCandidate> kDemo{kHls, kDash, kMp4};
// The exact toast text expected when the chosen stream is not one the device lists.
const QString kMayNotPlay = QStringLiteral("This device may not play this video");

// Builds the request body expected from each remote action, in the layout of the recorded
// requests. Arguments are inserted in the order given, and that order is what the device receives.
QString envelopeOf(const QString &action, const QString &arguments)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                          "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                          "<u:%1 xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">%2</u:%1>"
                          "</s:Body></s:Envelope>")
        .arg(action, arguments);
}

// The protocolInfo of the res of the DIDL-Lite sent with SetAVTransportURI.
QString sentProtocolInfo(const QByteArray &setUriBody)
{
    // The metadata travels as escaped text inside the envelope, so it is read out first and then
    // parsed again as its own document.
    QXmlStreamReader reader(DlnaSamples::elementText(setUriBody, QStringLiteral("CurrentURIMetaData")));
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("res"))
            return reader.attributes().value(QLatin1String("protocolInfo")).toString();
    }
    // Empty when the metadata has no res element.
    return {};
}

// The device of a fake renderer, found by a real unicast search.
struct Found {
    // Held through unique_ptr so Found can be moved out of discover while the manager object
    // itself stays where it was built.
    std::unique_ptr<DlnaManager> manager = std::make_unique<DlnaManager>();
    DlnaDevicePtr device;
};

// Configures the fake renderer as the only search target with multicast off and starts the
// manager. It waits until exactly one device is listed, takes that device by the renderer's base
// address, then stops the manager.
Found discover(const FakeRenderer &renderer)
{
    QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
    settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray{renderer.searchTarget()});
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    AppConfig::set(settings);
    Found found;
    TestEnv::run(found.manager->start());
    // If no device appears, the lookup below yields a null handle. sinkListsChooseTheStream checks
    // for that with QVERIFY(found.device).
    TestEnv::waitFor([&] { return found.manager->deviceManager()->deviceList().size() == 1; });
    found.device = found.manager->deviceManager()->deviceList().value(renderer.baseAddress());
    // The tests cast on the returned device after this stop, so the handle stays usable once
    // searching has ended.
    found.manager->stop();
    return found;
}

// What a task threw; empty when it answered.
template<typename T>
QString errorOf(const std::variant<T, QString> &result)
{
    // Returns the error text of a failed task, or an empty string when the task gave a value.
    const QString *error = std::get_if<QString>(&result);
    return error ? *error : QString();
}

// A cast under way on `renderer`, handed to `remote` as the dialog does.
void startCast(CastRemoteState &remote, const DlnaDevicePtr &device, const QList<CastCandidate> &candidates)
{
    const auto result = TestEnv::run(castStream(device, candidates, QStringLiteral("Episode 1")));
    // On an error, QVERIFY2 records the failure and returns from this helper only. The remote is
    // then never begun, and the caller's later waits fail instead.
    QVERIFY2(std::holds_alternative<CastResult>(result), qPrintable(errorOf(result)));
    remote.begin(device, candidates, std::get<CastResult>(result), QStringLiteral("Episode 1"));
}
}

class TestDlnaRemote : public QObject
{
    Q_OBJECT

private slots:
    // Clears the remembered Sink lists before each test. theSinkListIsAskedOncePerDevice shows a
    // list outlives the device handle, so without this one test's list would answer another test's
    // cast.
    void init() { DlnaDevice::forgetSinkLists(); }

    void sinkListsChooseTheStream_data()
    {
        // "recorded" keeps the fake renderer's default list; any other value replaces it, and an
        // empty value means an empty list.
        QTest::addColumn<QString>("sink");  // "recorded": the real renderer's
        QTest::addColumn<QList<CastCandidate>>("candidates");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("fits");

        const QString hls = QStringLiteral("http-get:*:application/vnd.apple.mpegurl:*");
        QTest::newRow("current type listed") << hls << kDemo << kHls.url << "application/vnd.apple.mpegurl" << true;
        // HLS listed as application/x-mpegURL still matches, and the MIME sent uses the list's
        // spelling rather than a fixed one.
        QTest::newRow("HLS's other spelling, named as listed")
            << "http-get:*:video/mp4:*,http-get:*:application/x-mpegURL:*" << QList<CastCandidate>{kHls, kDash} << kHls.url
            << "application/x-mpegURL" << true;
        QTest::newRow("only DASH") << "http-get:*:application/dash+xml:*" << kDemo << kDash.url
                                   << "application/dash+xml" << true;
        // List entries are trimmed and compared without regard to case, and the MIME sent keeps
        // the list's upper case.
        QTest::newRow("only MP4, spaces and case") << " http-get:*:VIDEO/MP4:* , http-get:*:audio/mpeg:*" << kDemo
                                                   << kMp4.url << "VIDEO/MP4" << true;
        // With the recorded list, MP4 fits, and so does DASH. MP4 wins because progressive streams
        // come before manifests when several fit.
        QTest::newRow("recorded renderer: MP4 (listed as QuickTime), progressive, before DASH")
            << "recorded" << kDemo << kMp4.url << "video/mp4" << true;
        QTest::newRow("recorded renderer without the MP4: DASH, HLS not listed")
            << "recorded" << QList<CastCandidate>{kHls, kDash} << kDash.url << "application/dash+xml" << true;
        QTest::newRow("recorded renderer, MP4 current stays")
            << "recorded" << QList<CastCandidate>{kMp4, kHls, kDash} << kMp4.url << "video/mp4" << true;
        // A wildcard MIME fits every candidate, so progressive MP4 comes first. With only
        // manifests left, the current, first candidate stays.
        QTest::newRow("anything: progressive first") << "http-get:*:*:*" << kDemo << kMp4.url << "video/mp4" << true;
        QTest::newRow("anything, manifests only: the current")
            << "http-get:*:*:*" << QList<CastCandidate>{kHls, kDash} << kHls.url << "application/vnd.apple.mpegurl" << true;
        // No http-get entry matches, so the first candidate is sent anyway with fits false. The
        // same happens with an empty list, and both cases raise the one toast.
        QTest::newRow("none fits: the current one anyway")
            << "http-get:*:audio/mpeg:*,rtsp-rtp-udp:*:video/mp4:*" << kDemo << kHls.url
            << "application/vnd.apple.mpegurl" << false;
        QTest::newRow("empty list") << "" << kDemo << kHls.url << "application/vnd.apple.mpegurl" << false;
        // Candidates with no type get their MIME from the URL's extension, so the .mp4 URL fits
        // the listed video/mp4.
        QTest::newRow("type by extension") << "http-get:*:video/mp4:*"
                                           << QList<CastCandidate>{{kHls.url, {}}, {kMp4.url, {}}} << kMp4.url
                                           << "video/mp4" << true;
    }

    void sinkListsChooseTheStream()
    {
        QFETCH(QString, sink);
        QFETCH(QList<CastCandidate>, candidates);
        QFETCH(QString, sent);
        QFETCH(QString, mime);
        QFETCH(bool, fits);
        FakeRenderer::Options options;
        // Only rows other than "recorded" replace the fake's Sink list.
        if (sink != QLatin1String("recorded"))
            options.sink = sink;
        FakeRenderer renderer(options);
        const Found found = discover(renderer);
        QVERIFY(found.device);

        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        const auto result = TestEnv::run(castStream(found.device, candidates, QStringLiteral("Episode 1")));
        QVERIFY2(std::holds_alternative<CastResult>(result), qPrintable(errorOf(result)));
        QCOMPARE(std::get<CastResult>(result).choice.stream.url, sent);
        QCOMPARE(std::get<CastResult>(result).choice.fits, fits);
        // A toast appears only when nothing fits, and it carries the fixed text.
        QCOMPARE(toasts.size(), fits ? 0 : 1);
        if (!fits)
            QCOMPARE(toasts.first().first().toString(), kMayNotPlay);

        const auto setUri = renderer.requestsOf(QStringLiteral("SetAVTransportURI"));
        QCOMPARE(setUri.size(), 1);
        QCOMPARE(DlnaSamples::elementText(setUri.first().body, QStringLiteral("CurrentURI")), sent);
        // Exactly one SetAVTransportURI is sent. It carries the chosen URL and a protocolInfo
        // built from the MIME, so video/mp4 gives http-get:*:video/mp4:*.
        QCOMPARE(sentProtocolInfo(setUri.first().body), QStringLiteral("http-get:*:%1:*").arg(mime));
        // Play arrives after the cast task has returned, so it is waited for rather than counted
        // at once.
        QVERIFY(TestEnv::waitFor([&] { return renderer.requestsOf(QStringLiteral("Play")).size() == 1; }));
        // The Sink list went to the ConnectionManager, with the recorded request's body.
        const auto asked = renderer.requestsOf(QStringLiteral("GetProtocolInfo"));
        QCOMPARE(asked.size(), 1);
        // The Sink list is asked of the ConnectionManager's control path, not the AVTransport one.
        QCOMPARE(asked.first().path, QStringLiteral("/upnp/control/renderconnmgr1"));
        QCOMPARE(asked.first().body, DlnaSamples::requestBody(QStringLiteral("21-GetProtocolInfo.txt")));
    }

    // Two discoveries give two handles for the same renderer. Only one GetProtocolInfo reaches it,
    // while both casts send their stream.
    void theSinkListIsAskedOncePerDevice()
    {
        FakeRenderer renderer;
        const Found first = discover(renderer);
        const Found second = discover(renderer);  // a later opening makes a new handle
        for (const Found *found : {&first, &second})
            TestEnv::run(castStream(found->device, kDemo, QStringLiteral("Episode 1")));
        QCOMPARE(renderer.requestsOf(QStringLiteral("GetProtocolInfo")).size(), 1);
        QCOMPARE(renderer.requestsOf(QStringLiteral("SetAVTransportURI")).size(), 2);
    }

    void castFailuresEndBeforeTheStreamIsSent_data()
    {
        // mode is a FakeRenderer::Soap value, or -1 to destroy the renderer after discovery and
        // before the cast.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("setUris");
        // A fault to GetProtocolInfo still lets the current stream go; no answer at all does not.
        QTest::newRow("GetProtocolInfo fault") << int(FakeRenderer::Soap::Fault)
                                               << "501 Missing action request argument (CurrentURI)" << 1;
        QTest::newRow("device gone") << -1 << "Connection refused" << 0;
    }

    void castFailuresEndBeforeTheStreamIsSent()
    {
        QFETCH(int, mode);
        QFETCH(QString, error);
        QFETCH(int, setUris);
        auto renderer = std::make_unique<FakeRenderer>();
        const Found found = discover(*renderer);
        // With the renderer destroyed nothing answers at the device's address, so the cast fails
        // with the refused connection and there is nothing left to count.
        if (mode < 0)
            renderer.reset();
        else
            renderer->setSoap(FakeRenderer::Soap(mode));
        const auto result = TestEnv::run(castStream(found.device, kDemo, QStringLiteral("Episode 1")));
        // Even in the fault row the cast as a whole returns an error. The SetAVTransportURI count
        // shows how far it got before that.
        QVERIFY(std::holds_alternative<QString>(result));
        QVERIFY2(errorOf(result).contains(error), qPrintable(errorOf(result)));
        if (renderer)
            QCOMPARE(renderer->requestsOf(QStringLiteral("SetAVTransportURI")).size(), setUris);
    }

    void candidatesAreWebAddressesOrLocalPaths_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QVariantList>("others");
        QTest::addColumn<QStringList>("expected");
        // Builds a map with the url and type keys, the shape castCandidates reads from each entry
        // of others.
        const auto entry = [](const QString &url, const QString &type = {}) {
            return QVariant(QVariantMap{{QStringLiteral("url"), url}, {QStringLiteral("type"), type}});
        };
        // The current stream comes first. A later duplicate of any URL, including the current one,
        // is dropped, and the remaining order is kept.
        QTest::newRow("current first, then the others in order, once")
            << kHls.url << QVariantList{entry(kMp4.url, "mp4"), entry(kHls.url, "hls"), entry(kDash.url, "dash"),
                                        entry(kMp4.url, "mp4")}
            << QStringList{kHls.url, kMp4.url, kDash.url};
        // Only web URLs with a host and bare local paths are kept, and the scheme check ignores
        // case. The file: current, javascript, ftp and host-less http entries are all left out.
        QTest::newRow("other schemes are left out; a local path stays (only the relay serves it)")
            << QStringLiteral("file:///home/u/video.mp4")
            << QVariantList{entry(QStringLiteral("javascript:alert(1)")), entry(QStringLiteral("ftp://h/a.mp4")),
                            entry(QStringLiteral("HTTPS://cdn.example/a.m3u8")), entry(QStringLiteral("/local.mp4")),
                            entry(QStringLiteral("http:///no-host.mp4"))}
            << QStringList{QStringLiteral("HTTPS://cdn.example/a.m3u8"), QStringLiteral("/local.mp4")};
        // An rtsp current with no others leaves no candidates at all.
        QTest::newRow("nothing castable") << QStringLiteral("rtsp://h/a") << QVariantList{} << QStringList{};
    }

    void candidatesAreWebAddressesOrLocalPaths()
    {
        QFETCH(QString, current);
        QFETCH(QVariantList, others);
        QFETCH(QStringList, expected);
        QStringList urls;
        for (const CastCandidate &candidate : castCandidates({current, {}}, others))
            urls.append(candidate.url);
        QCOMPARE(urls, expected);
    }

    // Times are hours:MM:SS with an optional fraction. For example 0:01:15 is 75 s, or 75000 ms,
    // and 12:00:07 is 12 × 3600 + 7 = 43207 s. Anything unreadable gives -1.
    void upnpTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("formatted");  // of ms; empty: not formatted back
        QTest::newRow("zero") << "0:00:00" << qint64(0) << "0:00:00";
        QTest::newRow("minutes") << "0:01:15" << qint64(75000) << "0:01:15";
        QTest::newRow("hours, two digits") << "12:00:07" << qint64(43207000) << "12:00:07";
        // A fraction is read to milliseconds but dropped on output: 5500 ms formats as 0:00:05.
        QTest::newRow("fraction") << "0:00:05.500" << qint64(5500) << "0:00:05";
        // A padded hour reads normally, but output uses an unpadded hour: 00:00:30 reads as 30000
        // and formats as 0:00:30.
        QTest::newRow("padded hour") << "00:00:30" << qint64(30000) << "0:00:30";
        QTest::newRow("not implemented") << "NOT_IMPLEMENTED" << qint64(-1) << "";
        // Minutes above 59, only two fields, an empty string or NOT_IMPLEMENTED all give -1. Those
        // rows have no formatted text, so format is not checked for them.
        QTest::newRow("minutes past 59") << "0:60:00" << qint64(-1) << "";
        QTest::newRow("two fields") << "01:15" << qint64(-1) << "";
        QTest::newRow("empty") << "" << qint64(-1) << "";
    }

    void upnpTimes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QFETCH(QString, formatted);
        QCOMPARE(UpnpTime::parse(text), ms);
        if (!formatted.isEmpty())
            QCOMPARE(UpnpTime::format(ms), formatted);
    }

    // The default rule, read with made-up clock times rather than waited for.
    void stallNeedsTenSecondsOfPlayingWithoutProgress_data()
    {
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QList<qint64>>("positions");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<bool>("stalled");
        const QString p = QStringLiteral("PLAYING");
        // One position held for 10000 ms while PLAYING is a stall, and 9900 ms is not, so the
        // limit is reached at exactly 10 s.
        QTest::newRow("standing 10 s") << QStringList{p, p, p} << QList<qint64>{0, 0, 0}
                                       << QList<qint64>{0, 5000, 10000} << true;
        QTest::newRow("standing 9.9 s") << QStringList{p, p} << QList<qint64>{0, 0} << QList<qint64>{0, 9900} << false;
        QTest::newRow("moving") << QStringList{p, p, p} << QList<qint64>{0, 1000, 2000}
                                << QList<qint64>{0, 10000, 20000} << false;
        // The clock restarts when the position changes: standing from 4000 ms to 14000 ms is 10 s,
        // so it stalls.
        QTest::newRow("moved, then standing 10 s") << QStringList{p, p, p} << QList<qint64>{0, 4000, 4000}
                                                   << QList<qint64>{0, 4000, 14000} << true;
        // The paused sample breaks the run. Twelve seconds at one position with a pause in the
        // middle is therefore no stall.
        QTest::newRow("paused does not count")
            << QStringList{p, QStringLiteral("PAUSED_PLAYBACK"), p} << QList<qint64>{3000, 3000, 3000}
            << QList<qint64>{0, 8000, 12000} << false;
        // TRANSITIONING never counts, however long the position stands.
        QTest::newRow("transitioning does not count")
            << QStringList{QStringLiteral("TRANSITIONING"), QStringLiteral("TRANSITIONING")} << QList<qint64>{0, 0}
            << QList<qint64>{0, 30000} << false;
        // An unknown position of -1 that repeats counts as standing still.
        QTest::newRow("unknown position standing") << QStringList{p, p} << QList<qint64>{-1, -1}
                                                   << QList<qint64>{0, 10000} << true;
    }

    void stallNeedsTenSecondsOfPlayingWithoutProgress()
    {
        QFETCH(QStringList, states);
        QFETCH(QList<qint64>, positions);
        QFETCH(QList<qint64>, times);
        QFETCH(bool, stalled);
        StallWatch watch;
        QCOMPARE(watch.limit(), 10000ms);
        bool last = false;
        for (qsizetype i = 0; i < states.size(); ++i)
            last = watch.update(states.at(i), positions.at(i), std::chrono::milliseconds(times.at(i)));
        QCOMPARE(last, stalled);
        QCOMPARE(watch.stalled(), stalled);
    }

    void theRemotePollsEverySecondByDefault()
    {
        CastRemoteState remote;
        QCOMPARE(remote.pollInterval(), 1000ms);
        QCOMPARE(remote.stallLimit(), 10000ms);
        QVERIFY(!remote.active());
    }

    void pollingFollowsTheDevice()
    {
        FakeRenderer renderer;
        const Found found = discover(renderer);
        CastRemoteState remote;
        // Polls every 50 ms with a 10 s stall limit, so several polls happen quickly and no stall
        // can show during the test.
        remote.setTimes(50ms, 10s);
        startCast(remote, found.device, {kMp4});
        QVERIFY(remote.active());
        QCOMPARE(remote.deviceName(), QStringLiteral("DLNA Peer"));
        QCOMPARE(remote.sentType(), QStringLiteral("video/mp4"));
        // The fake renderer advances its position while playing, so reaching 3 s shows the polls
        // keep refreshing it.
        QVERIFY(TestEnv::waitFor([&] { return remote.playing() && remote.position() >= 3; }));
        QCOMPARE(remote.duration(), 30.0);  // the recorded device's answer for the demo MP4
        QVERIFY(!remote.stalled());
        // Each poll asks for the transport, then the position, with the recorded bodies.
        const QStringList asked = renderer.actions();
        const qsizetype firstPoll = asked.indexOf(QStringLiteral("GetTransportInfo"));
        // Index above 0 means the cast's own requests came before the first poll. Each poll then
        // sends GetTransportInfo directly followed by GetPositionInfo.
        QVERIFY(firstPoll > 0);
        QCOMPARE(asked.at(firstPoll + 1), QStringLiteral("GetPositionInfo"));
        QCOMPARE(renderer.requestsOf(QStringLiteral("GetTransportInfo")).first().body,
                 DlnaSamples::requestBody(QStringLiteral("15-GetTransportInfo.txt")));
        QCOMPARE(renderer.requestsOf(QStringLiteral("GetPositionInfo")).first().body,
                 DlnaSamples::requestBody(QStringLiteral("22-GetPositionInfo-playing.txt")));
    }

    void remoteActionsSendTheirExactBodies_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("state");  // the device's state after it
        // A single toggle while playing sends Pause with only the instance.
        QTest::newRow("play/pause while playing") << "toggle" << "Pause" << "<InstanceID>0</InstanceID>"
                                                  << "PAUSED_PLAYBACK";
        // "toggle twice" pauses first, so the second toggle sends Play with Speed 1.
        QTest::newRow("play/pause while paused") << "toggle twice" << "Play"
                                                 << "<InstanceID>0</InstanceID><Speed>1</Speed>" << "PLAYING";
        // A seek to 15.4 s is sent as 0:00:15, and 3661 s as 1:01:01 (3600 + 60 + 1). Fractions
        // are dropped.
        QTest::newRow("seek")
            << "seek" << "Seek" << "<InstanceID>0</InstanceID><Unit>REL_TIME</Unit><Target>0:00:15</Target>"
            << "PLAYING";
        QTest::newRow("seek past an hour")
            << "seek far" << "Seek" << "<InstanceID>0</InstanceID><Unit>REL_TIME</Unit><Target>1:01:01</Target>"
            << "PLAYING";
        QTest::newRow("stop") << "stop" << "Stop" << "<InstanceID>0</InstanceID>" << "STOPPED";
    }

    void remoteActionsSendTheirExactBodies()
    {
        QFETCH(QString, step);
        QFETCH(QString, action);
        QFETCH(QString, arguments);
        QFETCH(QString, state);
        FakeRenderer renderer;
        const Found found = discover(renderer);
        CastRemoteState remote;
        remote.setTimes(50ms, 10s);
        startCast(remote, found.device, {kMp4});
        QVERIFY(TestEnv::waitFor([&] { return remote.playing(); }));

        if (step == QLatin1String("toggle twice")) {
            remote.togglePlay();
            // Both the device and the remote must show paused before the second toggle, so that
            // toggle is judged on the paused state and sends Play.
            QVERIFY(TestEnv::waitFor([&] { return renderer.transportState() == QLatin1String("PAUSED_PLAYBACK"); }));
            QVERIFY(TestEnv::waitFor([&] { return !remote.playing(); }));
        }
        if (step.startsWith(QLatin1String("toggle")))
            remote.togglePlay();
        else if (step == QLatin1String("seek"))
            remote.seek(15.4);
        else if (step == QLatin1String("seek far"))
            remote.seek(3661);
        else
            remote.stop();
        // Waits for both the device state and the request itself, since the action is sent
        // asynchronously.
        QVERIFY(TestEnv::waitFor([&] { return renderer.transportState() == state && !renderer.requestsOf(action).isEmpty(); }));
        const auto sent = renderer.requestsOf(action).last();
        QCOMPARE(QString::fromUtf8(sent.body), envelopeOf(action, arguments));
        QCOMPARE(sent.soapAction, "\"urn:schemas-upnp-org:service:AVTransport:1#" + action.toUtf8() + '"');
        QCOMPARE(sent.path, QStringLiteral("/upnp/control/rendertransport1"));
        // Stop ends the remote. A seek must move the polled position to at least 15 but below
        // 3700, a window that fits both seek rows.
        if (action == QLatin1String("Stop"))
            QVERIFY(TestEnv::waitFor([&] { return !remote.active(); }));  // the bar goes; no toast
        else if (action == QLatin1String("Seek"))
            QVERIFY(TestEnv::waitFor([&] { return remote.position() >= 15 && remote.position() < 3700; }));
    }

    void recordedActionBodiesAreTheOnesSent()
    {
        // The recorded Pause and Seek requests went to the real device; ours are byte-identical.
        QCOMPARE(Soap::envelope(QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1"), QStringLiteral("Pause"),
                                Soap::instanceOnly()),
                 DlnaSamples::requestBody(QStringLiteral("23-Pause.txt")));
        // UpnpTime::format(15000) gives 0:00:15, the target of the recorded Seek request.
        QCOMPARE(Soap::envelope(QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1"), QStringLiteral("Seek"),
                                Soap::seek(UpnpTime::format(15000))),
                 DlnaSamples::requestBody(QStringLiteral("24-Seek.txt")));
    }

    void standingStillWhilePlayingOffersAnotherStream()
    {
        FakeRenderer renderer;  // the recorded Sink list: DASH listed, HLS not, MP4 as QuickTime
        // The fake stops advancing, so its position stands while it reports PLAYING.
        renderer.setAdvancing(false);
        const Found found = discover(renderer);
        CastRemoteState remote;
        // A 400 ms stall limit with 50 ms polls lets the stall show after about eight polls.
        remote.setTimes(50ms, 400ms);
        startCast(remote, found.device, kDemo);
        QCOMPARE(renderer.currentUri(), kMp4.url);  // progressive before manifests
        QVERIFY(TestEnv::waitFor([&] { return remote.stalled(); }));
        QCOMPARE(remote.notice(), QStringLiteral("The device accepted the video but is not playing it"));
        QVERIFY(remote.canCastAnother());

        renderer.setAdvancing(true);
        // castAnother clears the stall and the notice at once, before any request to the device
        // completes.
        remote.castAnother();
        QVERIFY(!remote.stalled());  // the notice goes at once
        QCOMPARE(remote.notice(), QString());
        // The untried stream the device lists comes next: the DASH, not the current HLS.
        QVERIFY(TestEnv::waitFor([&] { return remote.sentType() == QLatin1String("application/dash+xml") && remote.playing(); }));
        QCOMPARE(renderer.currentUri(), kDash.url);
        // The device moves a second per poll: ten polls, 50 ms apart, span more than the 400 ms stall time.
        QVERIFY(TestEnv::waitFor([&] { return remote.position() >= 10; }));
        QVERIFY(!remote.stalled());
        QVERIFY(remote.position() > 0);
        // The device, stuck playing the first address, was stopped before it was given the next.
        QStringList changes = renderer.actions();
        changes.removeIf([](const QString &a) { return a.startsWith(QLatin1String("Get")); });
        // With the polls removed, each cast is Stop, SetAVTransportURI, Play. The first cast also
        // starts with Stop.
        QCOMPARE(changes, (QStringList{"Stop", "SetAVTransportURI", "Play", "Stop", "SetAVTransportURI", "Play"}));
        // HLS is untried but not listed by the device, so no further stream is offered.
        QVERIFY(!remote.canCastAnother());  // the HLS the device does not list is never sent as it is
        // The second cast reuses the Sink list asked for by the first, so only one GetProtocolInfo
        // is sent.
        QCOMPARE(renderer.requestsOf(QStringLiteral("GetProtocolInfo")).size(), 1);
    }

    void faultsEndTheCastQuotingTheDevice_data()
    {
        QTest::addColumn<QString>("failing");  // the action answered with a fault; "gone": no device
        QTest::addColumn<QString>("quoted");
        const QString fault = QStringLiteral("501 Missing action request argument (CurrentURI)");
        // The poll rows trigger nothing themselves: the next scheduled poll meets the fault and
        // ends the cast.
        QTest::newRow("poll: GetPositionInfo") << "GetPositionInfo" << fault;
        QTest::newRow("poll: GetTransportInfo") << "GetTransportInfo" << fault;
        QTest::newRow("Pause") << "Pause" << fault;
        QTest::newRow("Seek") << "Seek" << fault;
        QTest::newRow("Stop") << "Stop" << fault;
        QTest::newRow("unreachable") << "gone" << "Connection refused";
    }

    void faultsEndTheCastQuotingTheDevice()
    {
        QFETCH(QString, failing);
        QFETCH(QString, quoted);
        auto renderer = std::make_unique<FakeRenderer>();
        const Found found = discover(*renderer);
        CastRemoteState remote;
        remote.setTimes(50ms, 10s);
        startCast(remote, found.device, {kMp4});
        QVERIFY(TestEnv::waitFor([&] { return remote.playing(); }));

        // Listening starts after the cast is playing, so only the toast that ends the cast is
        // counted.
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        if (failing == QLatin1String("gone"))
            renderer.reset();
        else
            renderer->setFaultActions({failing});
        if (failing == QLatin1String("Pause"))
            remote.togglePlay();
        else if (failing == QLatin1String("Seek"))
            remote.seek(10);
        else if (failing == QLatin1String("Stop"))
            remote.stop();
        QVERIFY(TestEnv::waitFor([&] { return !remote.active(); }));
        QCOMPARE(toasts.size(), 1);
        const QString toast = toasts.first().first().toString();
        // The toast quotes the device's fault text, or the connection error, inside "Casting
        // ended:" and double quotes.
        QVERIFY2(toast.startsWith(QLatin1String("Casting ended: \"")) && toast.contains(quoted), qPrintable(toast));
        QTest::qWait(200);  // polling has stopped
        if (renderer) {
            const qsizetype asked = renderer->actions().size();
            QTest::qWait(200);
            // No new request arrives during a further 200 ms, which shows polling stopped when the
            // cast ended.
            QCOMPARE(renderer->actions().size(), asked);
        }
    }
};

KETRA_TEST_MAIN(TestDlnaRemote, .coreOnly = true)

#include "test_dlna_remote.moc"
