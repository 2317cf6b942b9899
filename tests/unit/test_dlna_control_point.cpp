// The control point against fake renderers on 127.0.0.1: real UDP and HTTP, unicast only.
#include "cast/device_http.h"
#include "cast/device_manager.h"
#include "cast/dlna_manager.h"
#include "cast/ssdp_message.h"
#include "core/app_config.h"
#include "support/fake_renderer.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace std::chrono_literals;

namespace {
// Settings that name `targets` for unicast search; multicast stays off.
void searchOnly(const QStringList &targets)
{
    // The base settings come from TestEnv, and only the two DLNA keys are overridden. Every test
    // calls this before it starts a DlnaManager, so that start() already sees these targets.
    QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
    settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray::fromStringList(targets));
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    AppConfig::set(settings);
}

// A device that answers every M-SEARCH with fixed datagrams.
class CannedAnswerer
{
public:
    // The socket binds to port 0 on the loopback address, which makes the system pick a free port.
    // Any datagram it receives, whatever its content, gets every canned answer in list order, sent
    // back to the sender's address and port.
    explicit CannedAnswerer(QList<QByteArray> answers)
        : m_answers(std::move(answers))
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            // All queued datagrams are drained in one pass, because readyRead is not emitted again
            // for datagrams that are already waiting.
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram request = m_socket.receiveDatagram();
                // std::as_const stops the range-for from detaching the QList.
                for (const QByteArray &answer : std::as_const(m_answers))
                    m_socket.writeDatagram(answer, request.senderAddress(), quint16(request.senderPort()));
            }
        });
    }
    [[nodiscard]] QString searchTarget() const { return QStringLiteral("127.0.0.1:%1").arg(m_socket.localPort()); }

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_answers;
};

// Builds a root-device search answer in which only LOCATION varies. The USN is fixed, so the place
// named in LOCATION is the only thing that can tell two such answers apart.
QByteArray answerWithLocation(const QString &location)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\nLOCATION: " + location.toUtf8()
           + "\r\nST: upnp:rootdevice\r\nUSN: uuid:x::upnp:rootdevice\r\n\r\n";
}

// How an action ended: its answer text, or the text of its error.
struct Outcome {
    // Stays false unless the task returns a value.
    bool succeeded = false;
    // Holds the returned string on success, or e.what() decoded as UTF-8 on failure.
    QString text;
};

// Runs the action to completion through TestEnv::run and turns a thrown std::exception into a
// failed Outcome. Tests can then compare success and text directly. std::get expects the run's
// result to hold an Outcome.
Outcome outcomeOf(QCoro::Task<QString> action)
{
    // The task is taken by value, so it is moved into the wrapping coroutine's frame and lives as
    // long as that frame does.
    auto wrap = [](QCoro::Task<QString> task) -> QCoro::Task<Outcome> {
        try {
            // GCC 12 miscompiles co_await inside a braced initialiser: take the value first.
            QString text = co_await std::move(task);
            co_return Outcome{true, text};
        } catch (const std::exception &e) {
            // Only exceptions derived from std::exception are caught here; any other kind passes
            // through to the caller.
            co_return Outcome{false, QString::fromUtf8(e.what())};
        }
    };
    return std::get<Outcome>(TestEnv::run(wrap(std::move(action))));
}

// The registry's keys are base addresses, which is why the tests compare them with
// FakeRenderer::baseAddress().
QStringList keysOf(const DeviceManager *registry)
{
    return registry->deviceList().keys();
}
}

class TestDlnaControlPoint : public QObject
{
    Q_OBJECT

private slots:
    // Two renderers are used: one whose description has a URLBase, and one without, whose base
    // address must therefore come from LOCATION. Repeated answers must neither duplicate a device
    // nor trigger a second description fetch.
    void findsEachDeviceOnceAndFetchesEachLocationOnce()
    {
        FakeRenderer withBase;
        FakeRenderer::Options options;
        options.withUrlBase = false;
        options.friendlyName = QStringLiteral("Second Peer");
        FakeRenderer withoutBase(options);
        searchOnly({withBase.searchTarget(), withoutBase.searchTarget()});

        DlnaManager manager;
        TestEnv::run(manager.start());
        DeviceManager *registry = manager.deviceManager();
        // The spy is attached before waitFor spins the event loop, so updates delivered during the
        // waits are recorded.
        QSignalSpy updates(registry, &DeviceManager::devicesUpdated);
        QVERIFY(TestEnv::waitFor([&] { return registry->deviceList().size() == 2; }));
        // Every send of the round has been answered with the real device's seven answers.
        const int perRound = DlnaManager::sendsPerRound * 2;
        QVERIFY(TestEnv::waitFor([&] { return withBase.searches().size() >= perRound; }));
        QVERIFY(TestEnv::waitFor([&] { return withoutBase.searches().size() >= perRound; }));
        // This grace period lets the answers to the last searches, and any follow-up description
        // fetch, arrive before the counts are checked.
        QTest::qWait(300);

        // One fetch per renderer, even though every search drew answers with the same LOCATION,
        // shows that known locations are not fetched again.
        QCOMPARE(withBase.descriptionFetches(), 1);
        QCOMPARE(withoutBase.descriptionFetches(), 1);
        QCOMPARE(registry->deviceList().size(), 2);
        // Two updates come from the first discoveries, so more than two means that repeat answers
        // re-emit devicesUpdated.
        QVERIFY(updates.size() > 2);  // later answers report the known devices again
        const QStringList keys = keysOf(registry);
        QVERIFY(keys.contains(withBase.baseAddress()));
        // The renderer without URLBase is still keyed by the same base address as the fake
        // reports, derived from its LOCATION.
        QVERIFY(keys.contains(withoutBase.baseAddress()));
        const DlnaDevicePtr second = registry->deviceList().value(withoutBase.baseAddress());
        QCOMPARE(second->friendlyName(), QStringLiteral("Second Peer"));
        // The device type is the fake's default, since only the name was changed in its options.
        QCOMPARE(second->deviceType(), QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1"));
        // Each update carries the whole map.
        QCOMPARE(updates.last().first().value<DeviceMap>().size(), 2);
    }

    void searchesAreUnicastWithTheStandardHost()
    {
        FakeRenderer renderer;
        searchOnly({renderer.searchTarget()});
        DlnaManager manager;
        TestEnv::run(manager.start());
        const int perRound = DlnaManager::sendsPerRound * 2;
        QVERIFY(TestEnv::waitFor([&] { return renderer.searches().size() >= perRound; }));
        QMap<QByteArray, int> byTarget;
        // Only the first round is inspected, so later rounds cannot inflate the counts.
        for (const QByteArray &search : renderer.searches().first(perRound)) {
            // Headers are looked up below by lowercase names.
            const auto headers = ssdpHeaders(search);
            // Sent to the renderer's own address, yet HOST names the group, as libupnp demands.
            QCOMPARE(headers.value("host"), QByteArray("239.255.255.250:1900"));
            QCOMPARE(headers.value("man"), QByteArray("\"ssdp:discover\""));
            QCOMPARE(headers.value("mx"), QByteArray("2"));
            // The searches are counted per ST value, so the two checks below show that a round is
            // split evenly between the media renderer type and ssdp:all.
            ++byTarget[headers.value("st")];
        }
        QCOMPARE(byTarget.value(mediaRendererType), DlnaManager::sendsPerRound);
        QCOMPARE(byTarget.value(ssdpAll), DlnaManager::sendsPerRound);
    }

    // The fake is as strict as libupnp: a search naming any other HOST, or without MAN, is dropped.
    void theRendererIgnoresNonStandardSearches_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("man");
        QTest::addColumn<bool>("answered");
        QTest::newRow("standard") << QByteArray("239.255.255.250:1900") << QByteArray("\"ssdp:discover\"") << true;
        // The IPv6 SSDP group on port 1900 is accepted just like the IPv4 group.
        QTest::newRow("IPv6 group") << QByteArray("[FF02::C]:1900") << QByteArray("\"ssdp:discover\"") << true;
        // The renderer's own unicast address in HOST is refused, even though the datagram was in
        // fact sent there.
        QTest::newRow("the target's own address") << QByteArray("127.0.0.1:1900") << QByteArray("\"ssdp:discover\"")
                                                  << false;
        QTest::newRow("group, other port") << QByteArray("239.255.255.250:1901") << QByteArray("\"ssdp:discover\"")
                                           << false;
        QTest::newRow("MAN unquoted") << QByteArray("239.255.255.250:1900") << QByteArray("ssdp:discover") << false;
    }

    void theRendererIgnoresNonStandardSearches()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, man);
        QFETCH(bool, answered);
        FakeRenderer renderer;
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        const QByteArray search = "M-SEARCH * HTTP/1.1\r\nHOST: " + host + "\r\nMAN: " + man
                                  + "\r\nMX: 2\r\nST: ssdp:all\r\n\r\n";
        // The port is the part of searchTarget() after the colon; the search goes straight to the
        // fake without going through the control point.
        socket.writeDatagram(search, QHostAddress::LocalHost, quint16(renderer.searchTarget().section(u':', 1).toUInt()));
        // searches() records every datagram received, including dropped ones, so this wait
        // confirms arrival before the answer is checked.
        QVERIFY(TestEnv::waitFor([&] { return renderer.searches().size() == 1; }));
        if (answered)
            QVERIFY(TestEnv::waitFor([&] { return socket.hasPendingDatagrams(); }));
        else
            QVERIFY(!TestEnv::waitFor([&] { return socket.hasPendingDatagrams(); }, 300));
    }

    void relativeControlUrlsAreResolved_data()
    {
        QTest::addColumn<bool>("withUrlBase");
        QTest::addColumn<QString>("descriptionPath");
        QTest::addColumn<QString>("controlUrl");
        QTest::addColumn<QString>("postedTo");
        // With a URLBase, an absolute-path control URL is used as it stands.
        QTest::newRow("URLBase, absolute path") << true << "/description.xml" << "/upnp/control/rendertransport1"
                                                << "/upnp/control/rendertransport1";
        // A relative control URL is resolved against the URLBase, which is the root here, not
        // against the description's directory: "ctl/transport" becomes "/ctl/transport".
        QTest::newRow("URLBase, relative") << true << "/dev/description.xml" << "ctl/transport" << "/ctl/transport";
        // Without a URLBase, resolution uses LOCATION: "ctl/transport" next to
        // "/dev/description.xml" becomes "/dev/ctl/transport".
        QTest::newRow("LOCATION, relative") << false << "/dev/description.xml" << "ctl/transport"
                                            << "/dev/ctl/transport";
        // An absolute path ignores the LOCATION directory.
        QTest::newRow("LOCATION, absolute path") << false << "/dev/description.xml" << "/avt" << "/avt";
    }

    void relativeControlUrlsAreResolved()
    {
        QFETCH(bool, withUrlBase);
        QFETCH(QString, descriptionPath);
        QFETCH(QString, controlUrl);
        QFETCH(QString, postedTo);
        FakeRenderer::Options options;
        options.withUrlBase = withUrlBase;
        options.descriptionPath = descriptionPath;
        options.controlUrl = controlUrl;
        FakeRenderer renderer(options);
        searchOnly({renderer.searchTarget()});
        DlnaManager manager;
        TestEnv::run(manager.start());
        QVERIFY(TestEnv::waitFor([&] { return manager.deviceManager()->deviceList().size() == 1; }));
        const DlnaDevicePtr device = manager.deviceManager()->deviceList().value(renderer.baseAddress());
        QVERIFY(device);
        // The base address matches the renderer's whether or not the description carried a
        // URLBase.
        QCOMPARE(device->baseAddress(), renderer.baseAddress());
        QVERIFY(outcomeOf(device->play()).succeeded);
        // Play must produce exactly one SOAP request, and its path shows how the control URL was
        // resolved.
        QCOMPARE(renderer.soapRequests().size(), 1);
        QCOMPARE(renderer.soapRequests().first().path, postedTo);
    }

    void answersNamingAnotherPlaceAreNotFollowed_data()
    {
        QTest::addColumn<QString>("host");
        // LOCATION names the same machine by a host name instead of the sender's numeric address.
        QTest::newRow("a name, not the sender's address") << "localhost";
        // LOCATION names IPv6 loopback, while the answer came from 127.0.0.1.
        QTest::newRow("IPv6 loopback, not the sender") << "[::1]";
    }

    void answersNamingAnotherPlaceAreNotFollowed()
    {
        QFETCH(QString, host);
        FakeRenderer target;  // what the answer points at
        // The location points at a real, listening renderer, so a fetch, had one been made, would
        // succeed and be counted.
        const QString location = QStringLiteral("http://%1:%2/description.xml").arg(host).arg(target.location().port());
        CannedAnswerer rogue({answerWithLocation(location)});
        FakeRenderer honest;
        searchOnly({rogue.searchTarget(), honest.searchTarget()});
        DlnaManager manager;
        TestEnv::run(manager.start());
        QVERIFY(TestEnv::waitFor([&] { return manager.deviceManager()->deviceList().size() == 1; }));
        // This gives any fetch of the rogue location time to happen after the honest device is
        // listed.
        QTest::qWait(200);
        // The target was never asked for its description, so the answer whose LOCATION host
        // differs from its sender was not followed.
        QCOMPARE(target.descriptionFetches(), 0);
        QCOMPARE(keysOf(manager.deviceManager()), QStringList{honest.baseAddress()});
    }

    void stopEndsSearchAndUpdates()
    {
        FakeRenderer renderer;
        searchOnly({renderer.searchTarget()});
        DlnaManager manager;
        TestEnv::run(manager.start());
        QVERIFY(TestEnv::waitFor([&] { return manager.deviceManager()->deviceList().size() == 1; }));
        // The spy is attached only after discovery, so it counts updates that come after stop().
        QSignalSpy updates(manager.deviceManager(), &DeviceManager::devicesUpdated);
        manager.stop();
        const qsizetype searches = renderer.searches().size();
        // This waits one send spacing, passed to qWait as milliseconds, plus 500 ms, long enough
        // for any scheduled send to have fired.
        QTest::qWait(int(DlnaManager::sendSpacing.count()) + 500);
        QVERIFY(!manager.isRunning());
        QCOMPARE(renderer.searches().size(), searches);
        QCOMPARE(updates.size(), 0);
        QCOMPARE(manager.deviceManager()->deviceList().size(), 1);  // the registry keeps what it found
    }

    void actionsAnswerTextOrError_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("text");
        // On success, the action's text is the renderer's answer body, verbatim.
        QTest::newRow("success: the answer's text")
            << int(FakeRenderer::Soap::Success) << true
            << QString::fromUtf8(DlnaSamples::answerBody(QStringLiteral("12-SetAVTransportURI.txt")));
        // A UPnP fault turns into "code description (detail)".
        QTest::newRow("UPnP fault") << int(FakeRenderer::Soap::Fault) << false
                                    << "501 Missing action request argument (CurrentURI)";
        // A non-SOAP HTTP error turns into the status code and its reason phrase.
        QTest::newRow("HTML 400") << int(FakeRenderer::Soap::BadRequest) << false << "400 Bad Request";
    }

    void actionsAnswerTextOrError()
    {
        QFETCH(int, mode);
        QFETCH(bool, succeeds);
        QFETCH(QString, text);
        FakeRenderer::Options options;
        // QTest columns carry the mode as an int, which is converted back to the enum here.
        options.soap = FakeRenderer::Soap(mode);
        FakeRenderer renderer(options);
        searchOnly({renderer.searchTarget()});
        DlnaManager manager;
        TestEnv::run(manager.start());
        QVERIFY(TestEnv::waitFor([&] { return manager.deviceManager()->deviceList().size() == 1; }));
        const DlnaDevicePtr device = manager.deviceManager()->deviceList().value(renderer.baseAddress());
        const Outcome result = outcomeOf(
            device->setTransportUri(QStringLiteral("http://127.0.0.1:9/a.mp4"), QStringLiteral("Episode 1"),
                                    QStringLiteral("video/mp4")));
        QCOMPARE(result.succeeded, succeeds);
        QCOMPARE(result.text, text);
        // The SOAPAction header is the quoted "service type#action".
        QCOMPARE(renderer.soapRequests().first().soapAction,
                 QByteArray("\"urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI\""));
        QCOMPARE(renderer.soapRequests().first().contentType, QByteArray("text/xml; charset=\"utf-8\""));
    }

    void deviceAnswersAreBounded_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("failure");  // part of the failure text; empty: an answer comes
        QTest::addColumn<int>("status");
        // The body is 300 KiB, above the 256 KiB limit. The status stays 0 even though the server
        // sent 200, because the reply is refused.
        QTest::newRow("too large") << "big" << "larger than 256 KiB" << 0;
        // The 301 is reported as the status with an empty failure text, since the redirect is not
        // taken.
        QTest::newRow("redirect is not followed") << "redirect" << "" << 301;
        // The 0.3 s in the message comes from the 300 ms timeout that the test passes.
        QTest::newRow("no answer in time") << "silent" << "did not answer within 0.3 s" << 0;
    }

    void deviceAnswersAreBounded()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        QFETCH(int, status);
        LocalServer server;
        // 300 * 1024 = 307200 bytes, which is more than 256 * 1024 = 262144.
        server.answer(QStringLiteral("/big"), CannedAnswer{200, "text/xml", QByteArray(300 * 1024, 'x')});
        // The redirect points at /big, so following it would show up as a second request in
        // server.seen().
        server.answer(QStringLiteral("/redirect"), [&server](const LocalServer::Seen &) {
            return CannedAnswer{301, "text/plain", server.url(QStringLiteral("/big")).toUtf8()};
        });
        FakeRenderer::Options options;
        options.soap = FakeRenderer::Soap::Silent;
        FakeRenderer silent(options);

        DeviceReply reply;
        if (kind == QLatin1String("silent")) {
            const QUrl url(silent.baseAddress() + QStringLiteral("/ctl"));
            // The Silent renderer never answers SOAP, so only the 300 ms timeout can end this
            // call.
            reply = std::get<DeviceReply>(TestEnv::run(DeviceHttp::postSoap(url, "\"x#Play\"", "<x/>", 300ms)));
        } else {
            reply = std::get<DeviceReply>(TestEnv::run(DeviceHttp::get(QUrl(server.url(u'/' + kind)))));
        }
        // An empty expected failure is contained in any text, so for the redirect row the check
        // that matters is the next line.
        QVERIFY2(reply.failure.contains(failure), qPrintable(reply.failure));
        QCOMPARE(failure.isEmpty(), reply.failure.isEmpty());
        QCOMPARE(reply.status, status);
        if (kind == QLatin1String("redirect"))
            QCOMPARE(server.seen().size(), 1);  // /big was never asked for
    }
};

KETRA_TEST_MAIN(TestDlnaControlPoint, .coreOnly = true)

#include "test_dlna_control_point.moc"
