// A cast that plays on a strict renderer (it fetches what it is sent and plays only types it
// lists): the plan by its Sink list through the relay, the fallback when a sending does not
// play, and the position handed over both ways.
#include "cast/cast_remote_state.h"
#include "cast/dlna_manager.h"
#include "cast/device_manager.h"
#include "core/app_config.h"
#include "core/toast.h"
#include "support/fake_renderer.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {
struct Found {
    std::unique_ptr<DlnaManager> manager = std::make_unique<DlnaManager>();
    DlnaDevicePtr device;
};

Found discover(const FakeRenderer &renderer, const QString &servicesUrl)
{
    QJsonObject settings = TestEnv::settingsFor(servicesUrl);
    settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray{renderer.searchTarget()});
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    settings.insert(QStringLiteral("castRelayPort"), 0);
    AppConfig::set(settings);
    Found found;
    TestEnv::run(found.manager->start());
    TestEnv::waitFor([&] { return found.manager->deviceManager()->deviceList().size() == 1; });
    found.device = found.manager->deviceManager()->deviceList().value(renderer.baseAddress());
    found.manager->stop();
    return found;
}

FakeRenderer::Options strict(qint64 endsAt = 0)
{
    FakeRenderer::Options options;
    options.strict = true;
    options.endsAt = endsAt;
    return options;
}

// The addresses the renderer was given, in order.
QStringList sentUris(const FakeRenderer &renderer)
{
    QStringList out;
    for (const auto &request : renderer.requestsOf(QStringLiteral("SetAVTransportURI")))
        out << DlnaSamples::elementText(request.body, QStringLiteral("CurrentURI"));
    return out;
}
}

class TestCastHandover : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServicesProcess> m_services;

    CastCandidate stream(const QString &path, const QString &type) const
    {
        return {m_services->baseUrl() + path, type};
    }

    // Starts a cast as the dialog does; false when it threw.
    bool cast(CastRemoteState &remote, const Found &found, const QList<CastCandidate> &candidates, qint64 startMs = 0)
    {
        const CastStart start{startMs, {}};
        const auto result = TestEnv::run(remote.cast(found.device, candidates, QStringLiteral("Episode 1"), start));
        if (const QString *error = std::get_if<QString>(&result))
            qWarning() << "cast failed:" << *error;
        return std::holds_alternative<CastResult>(result);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
    }

    void init() { DlnaDevice::forgetSinkLists(); }

    // The episode's HLS stream reaches a renderer that lists no manifest as MPEG-TS from the
    // relay, named so in the metadata, and plays.
    void anAdaptiveStreamPlaysAsARemux()
    {
        FakeRenderer renderer(strict());
        const Found found = discover(renderer, m_services->baseUrl());
        QVERIFY(found.device);
        CastRemoteState remote;
        remote.setTimes(50ms, 10s);
        QVERIFY(cast(remote, found, {stream(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"))}));
        QCOMPARE(remote.sending().via, CastSending::Via::RelayRemux);
        QVERIFY(TestEnv::waitFor([&] { return remote.playing() && remote.position() >= 2; }, 30000));

        const QUrl sent(sentUris(renderer).value(0));
        QCOMPARE(sent.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(sent.port(), int(remote.relay()->port()));
        QVERIFY(sent.path().endsWith(QLatin1String("/media.ts")));
        const QByteArray setUri = renderer.requestsOf(QStringLiteral("SetAVTransportURI")).first().body;
        QVERIFY(DlnaSamples::elementText(setUri, QStringLiteral("CurrentURIMetaData")).contains(u"http-get:*:video/mpegts:*"));
        const FakeRenderer::MediaFetch fetch = renderer.mediaFetches().value(0);
        QCOMPARE(fetch.status, 200);
        QCOMPARE(fetch.contentType, QByteArray("video/mpegts"));
        QCOMPARE(fetch.firstBytes.at(0), char(0x47));  // an MPEG-TS packet's sync byte
        QCOMPARE(remote.notice(), QString());
    }

    // A sending that does not play within the start time gives way to the next by itself; the
    // last one failing too leaves the notice, with nothing more to try.
    void fallsBackWhenASendingDoesNotPlay()
    {
        FakeRenderer renderer(strict());
        const Found found = discover(renderer, m_services->baseUrl());
        CastRemoteState remote;
        remote.setTimes(50ms, 10s);
        remote.setStartLimit(400ms);
        const CastCandidate missing = stream(QStringLiteral("/media/missing.mp4"), QStringLiteral("mp4"));
        const CastCandidate hls = stream(QStringLiteral("/media/hls/index.m3u8"), QStringLiteral("hls"));
        QVERIFY(cast(remote, found, {hls, missing}));
        QCOMPARE(remote.sending().via, CastSending::Via::Direct);  // progressive first
        QVERIFY(TestEnv::waitFor([&] { return remote.sending().via == CastSending::Via::RelayRemux; }, 20000));
        QVERIFY(TestEnv::waitFor([&] { return remote.playing() && remote.position() >= 2; }, 30000));
        const QStringList uris = sentUris(renderer);
        QCOMPARE(uris.size(), 2);
        QCOMPARE(uris.first(), missing.url);
        QVERIFY(uris.last().endsWith(QLatin1String("/media.ts")));
        QCOMPARE(remote.notice(), QString());
        QVERIFY(!remote.canCastAnother());

        FakeRenderer other(strict());
        const Found again = discover(other, m_services->baseUrl());
        CastRemoteState alone;
        alone.setTimes(50ms, 10s);
        alone.setStartLimit(300ms);
        QVERIFY(cast(alone, again, {missing}));
        QVERIFY(TestEnv::waitFor([&] { return !alone.notice().isEmpty(); }, 20000));
        QCOMPARE(alone.notice(), QStringLiteral("The device accepted the video but is not playing it"));
        QCOMPARE(sentUris(other), QStringList{missing.url});
        QVERIFY(!alone.canCastAnother());
    }

    // The cast starts where the local player stood: a remux from there, a file sought there;
    // stopping hands the device's last position back.
    void thePositionGoesOverAndComesBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("remux") << "/media/hls/index.m3u8" << "hls" << false;
        QTest::newRow("file as it is") << "/media/demo.mp4" << "mp4" << true;
    }

    void thePositionGoesOverAndComesBack()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QFETCH(bool, seeks);
        FakeRenderer renderer(strict());
        const Found found = discover(renderer, m_services->baseUrl());
        CastRemoteState remote;
        remote.setTimes(50ms, 10s);
        QSignalSpy handedBack(&remote, &CastRemoteState::handedBack);
        QVERIFY(cast(remote, found, {stream(path, type)}, 12000));
        QVERIFY(TestEnv::waitFor([&] { return remote.playing() && remote.position() >= 14; }, 30000));
        QVERIFY(remote.position() < 25);
        const auto seeksSent = renderer.requestsOf(QStringLiteral("Seek"));
        QCOMPARE(seeksSent.size(), seeks ? 1 : 0);
        if (seeks)
            QCOMPARE(DlnaSamples::elementText(seeksSent.first().body, QStringLiteral("Target")), QStringLiteral("0:00:12"));

        remote.stop();
        QVERIFY(handedBack.wait(5000) || handedBack.size() == 1);
        const double back = handedBack.first().first().toDouble();
        QVERIFY2(back >= 14 && back < 25, qPrintable(QString::number(back)));
        QVERIFY(!remote.active());
        QVERIFY(!remote.relay());
    }

    // The device playing to the end of the stream tells the remote so.
    void theEndIsSeen()
    {
        FakeRenderer renderer(strict(28));
        const Found found = discover(renderer, m_services->baseUrl());
        CastRemoteState remote;
        remote.setTimes(50ms, 10s);
        QVERIFY(cast(remote, found, {stream(QStringLiteral("/media/demo.mp4"), QStringLiteral("mp4"))}, 20000));
        QVERIFY(TestEnv::waitFor([&] { return remote.ended(); }, 30000));
        QCOMPARE(remote.position(), 30.0);
        QCOMPARE(renderer.transportState(), QStringLiteral("STOPPED"));
    }
};

KETRA_TEST_MAIN(TestCastHandover, .coreOnly = true)

#include "test_cast_handover.moc"
