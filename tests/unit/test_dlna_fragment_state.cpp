// The casting dialog's state with fake renderers on 127.0.0.1: rows, marks, toasts, openings.
#include "cast/dlna_fragment_state.h"
#include "cast/device_manager.h"
#include "cast/dlna_manager.h"
#include "core/app_config.h"
#include "core/toast.h"
#include "support/fake_renderer.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kRenderer = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1");
// The stream URL contains &, < and >, so the expected bodies can check escaping in both the URI
// and the metadata.
const QString kStream = QStringLiteral("http://127.0.0.1:8947/hls/ep1/master.m3u8?token=a&b=<1>");
// The title contains &, double quotes and angle brackets, for the same escaping checks.
const QString kTitle = QStringLiteral("Tom & Jerry: \"<Episode 1>\"");

void searchOnly(const QList<const FakeRenderer *> &renderers)
{
    QStringList targets;
    for (const FakeRenderer *renderer : renderers)
        targets.append(renderer->searchTarget());
    // Settings are built exactly as in the control-point tests: only the listed fakes are
    // searched, and multicast is off.
    QJsonObject settings = TestEnv::settingsFor(QStringLiteral("http://127.0.0.1:1"));
    settings.insert(QStringLiteral("dlnaSearchTargets"), QJsonArray::fromStringList(targets));
    settings.insert(QStringLiteral("dlnaMulticast"), false);
    AppConfig::set(settings);
}

// Only the device type and friendly name differ from the fake's defaults.
FakeRenderer::Options ofType(const QString &type, const QString &name = QStringLiteral("DLNA Peer"))
{
    FakeRenderer::Options options;
    options.deviceType = type;
    options.friendlyName = name;
    return options;
}

QVariant role(const DlnaFragmentState &state, int row, DlnaDeviceListModel::Role r)
{
    // Every role lookup goes through the model's data() with a one-column index, just as a view
    // would.
    return state.devices()->data(state.devices()->index(row), r);
}

QStringList titles(const DlnaFragmentState &state)
{
    QStringList out;
    for (int row = 0; row < state.devices()->rowCount(); ++row)
        out.append(role(state, row, DlnaDeviceListModel::TitleRole).toString());
    return out;
}

// The row of the device at `baseAddress`, or -1.
int rowOf(const DlnaFragmentState &state, const QString &baseAddress)
{
    // A linear scan by base address. The result is looked up again after each wait, because rows
    // can move as devices arrive.
    for (int row = 0; row < state.devices()->rowCount(); ++row) {
        if (role(state, row, DlnaDeviceListModel::BaseAddressRole).toString() == baseAddress)
            return row;
    }
    return -1;
}

// Opens the dialog's state and waits until the device at `baseAddress` is listed.
int openAndFind(DlnaFragmentState &state, const FakeRenderer &renderer)
{
    // The URL and title are set before init(), so a later tap casts this stream under this title.
    state.setVideoUrl(kStream);
    state.setTitle(kTitle);
    state.init();
    // On timeout this returns -1, and callers check for a row that is not negative.
    if (!TestEnv::waitFor([&] { return rowOf(state, renderer.baseAddress()) >= 0; }))
        return -1;
    return rowOf(state, renderer.baseAddress());
}

// A device at http://10.0.0.<n>:1400 named `name`.
DlnaDevicePtr deviceAt(int n, const QString &name = QStringLiteral("TV"))
{
    DeviceDescription description;
    // The base address is derived from urlBase, so deviceAt(1, "Renamed") has the same key as
    // deviceAt(1) and counts as the same device replaced.
    description.urlBase = QUrl(QStringLiteral("http://10.0.0.%1:1400/").arg(n));
    description.friendlyName = name;
    description.deviceType = kRenderer;
    return DlnaDevicePtr::create(description);
}

DeviceMap mapOf(const QList<DlnaDevicePtr> &devices)
{
    DeviceMap map;
    // The map is keyed by baseAddress(), just as the registry is.
    for (const DlnaDevicePtr &device : devices)
        map.insert(device->baseAddress(), device);
    return map;
}

// The request bodies, written out here rather than built by the code under test.
QByteArray expectedSetUriBody()
{
    // CurrentURI is XML-escaped once. The DIDL-Lite metadata is escaped as text, so the title and
    // res inside it are escaped twice, as in "&amp;amp;".
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
           "<u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
           "<InstanceID>0</InstanceID>"
           "<CurrentURI>http://127.0.0.1:8947/hls/ep1/master.m3u8?token=a&amp;b=&lt;1&gt;</CurrentURI>"
           "<CurrentURIMetaData>"
           "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
           "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
           "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;"
           "&lt;item id=&quot;0&quot; parentID=&quot;-1&quot; restricted=&quot;1&quot;&gt;"
           "&lt;dc:title&gt;Tom &amp;amp; Jerry: &amp;quot;&amp;lt;Episode 1&amp;gt;&amp;quot;&lt;/dc:title&gt;"
           "&lt;upnp:class&gt;object.item.videoItem&lt;/upnp:class&gt;"
           "&lt;res protocolInfo=&quot;http-get:*:application/vnd.apple.mpegurl:*&quot;&gt;"
           "http://127.0.0.1:8947/hls/ep1/master.m3u8?token=a&amp;amp;b=&amp;lt;1&amp;gt;&lt;/res&gt;"
           "&lt;/item&gt;&lt;/DIDL-Lite&gt;"
           "</CurrentURIMetaData></u:SetAVTransportURI></s:Body></s:Envelope>";
}

QByteArray expectedPlayBody()
{
    // Play always asks for InstanceID 0 at speed 1.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
           "<u:Play xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
           "<InstanceID>0</InstanceID><Speed>1</Speed></u:Play></s:Body></s:Envelope>";
}
}

class TestDlnaFragmentState : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this slot before every test function. The cache is shared between
    // DlnaFragmentState objects, and the opening tests below depend on it.
    void init()
    {
        // Each case starts a fresh run of the program as far as the device cache goes.
        DlnaFragmentState::cacheDeviceList() = DeviceMap{};
    }

    void rowsStayAcrossUpdates_data()
    {
        QTest::addColumn<int>("next");  // 0 same map, 1 one more device, 2 first replaced, 3 emptied
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("changed");
        // Setting an identical map emits no model signal at all.
        QTest::newRow("seen again") << 0 << 0 << 0 << 0;
        // A new device is inserted as one row without a reset.
        QTest::newRow("a device added") << 1 << 0 << 1 << 0;
        // A device with the same base address but new data changes its row in place.
        QTest::newRow("a device replaced") << 2 << 0 << 0 << 1;
        // An empty map resets the model.
        QTest::newRow("a new opening") << 3 << 1 << 0 << 0;
    }

    void rowsStayAcrossUpdates()
    {
        QFETCH(int, next);
        QFETCH(int, resets);
        QFETCH(int, inserted);
        QFETCH(int, changed);
        const DlnaDevicePtr first = deviceAt(1);
        const DlnaDevicePtr second = deviceAt(2);
        DlnaDeviceListModel model;
        // The first map is set before the spies exist, so the initial fill is not counted.
        model.setDevices(mapOf({first, second}));
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        QSignalSpy insertSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changeSpy(&model, &QAbstractItemModel::dataChanged);
        const QList<QList<DlnaDevicePtr>> nextMaps = {
            {first, second}, {first, second, deviceAt(3)}, {deviceAt(1, QStringLiteral("Renamed")), second}, {}};
        model.setDevices(mapOf(nextMaps.at(next)));
        QCOMPARE(resetSpy.size(), resets);
        QCOMPARE(insertSpy.size(), inserted);
        QCOMPARE(changeSpy.size(), changed);
        QCOMPARE(model.rowCount(), int(nextMaps.at(next).size()));
        // The renamed device keeps row 0, because it took the first device's place rather than
        // being appended.
        if (next == 2)
            QCOMPARE(model.data(model.index(0), DlnaDeviceListModel::TitleRole).toString(), QStringLiteral("Renamed"));
    }

    void openingListsEachDeviceOnce()
    {
        FakeRenderer first;
        FakeRenderer::Options options;
        options.withUrlBase = false;
        options.friendlyName = QStringLiteral("Living Room");
        FakeRenderer second(options);
        searchOnly({&first, &second});

        DlnaFragmentState state;
        state.init();
        // Right after init(), the search mark is on and no rows exist yet.
        QVERIFY(state.searching());
        QCOMPARE(state.devices()->rowCount(), 0);
        QVERIFY(TestEnv::waitFor([&] { return state.devices()->rowCount() == 2; }));
        QVERIFY(!state.searching());  // the first update ends the search mark
        // Let the whole first round of several answers per device arrive.
        const int perRound = DlnaManager::sendsPerRound * 2;
        QVERIFY(TestEnv::waitFor([&] { return second.searches().size() >= perRound; }));
        // Repeat answers arriving during this wait must not add rows.
        QTest::qWait(300);
        QCOMPARE(state.devices()->rowCount(), 2);
        // Discovered devices are also written to the shared cache.
        QCOMPARE(DlnaFragmentState::cacheDeviceList().size(), 2);

        const int row = rowOf(state, second.baseAddress());
        QVERIFY(row >= 0);
        QCOMPARE(role(state, row, DlnaDeviceListModel::TitleRole).toString(), QStringLiteral("Living Room"));
        // The subtitle is the base address and the device type, joined by CRLF.
        QCOMPARE(role(state, row, DlnaDeviceListModel::SubtitleRole).toString(),
                 second.baseAddress() + QStringLiteral("\r\n") + kRenderer);
        QCOMPARE(role(state, row, DlnaDeviceListModel::SelectedRole).toBool(), false);
    }

    void supportedWords_data()
    {
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<bool>("supported");
        QTest::newRow("MediaRenderer") << kRenderer << true;
        QTest::newRow("MediaServer") << "urn:schemas-upnp-org:device:MediaServer:1" << true;
        QTest::newRow("AVTransport in a vendor type") << "urn:vendor-com:device:AVTransportBox:1" << true;
        QTest::newRow("any case") << "urn:vendor-com:device:MEDIARENDERER:2" << true;
        QTest::newRow("another type") << "urn:schemas-upnp-org:device:InternetGatewayDevice:1" << false;
        // A hyphen inside the word is enough to make the type unsupported.
        QTest::newRow("a near miss") << "urn:schemas-upnp-org:device:Media-Renderer:1" << false;
    }

    void supportedWords()
    {
        QFETCH(QString, deviceType);
        QFETCH(bool, supported);
        FakeRenderer renderer(ofType(deviceType));
        searchOnly({&renderer});
        DlnaFragmentState state;
        const int row = openAndFind(state, renderer);
        QVERIFY(row >= 0);
        QCOMPARE(role(state, row, DlnaDeviceListModel::SupportedRole).toBool(), supported);

        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        state.tapDevice(row);
        // The casting mark and the selection are set on tap only for a supported device.
        QCOMPARE(state.casting(), supported);
        QCOMPARE(role(state, row, DlnaDeviceListModel::SelectedRole).toBool(), supported);
        if (supported) {
            QVERIFY(TestEnv::waitFor([&] { return !state.casting(); }));
            QCOMPARE(renderer.requestsOf(QStringLiteral("SetAVTransportURI")).size(), 1);
        } else {
            // An unsupported device gets a toast and no request at all, which the 200 ms wait
            // below confirms.
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts.first().first().toString(), QStringLiteral("The device does not support screen casting"));
            QTest::qWait(200);
            QCOMPARE(renderer.soapRequests().size(), 0);
        }
    }

    void successfulCastKeepsTheMarkAndPlays()
    {
        FakeRenderer::Options takesHls;
        // The sink advertises HLS, which matches the protocolInfo in the expected metadata.
        takesHls.sink = QStringLiteral("http-get:*:application/vnd.apple.mpegurl:*");
        FakeRenderer renderer(takesHls);
        FakeRenderer bystander(ofType(kRenderer, QStringLiteral("Bystander")));
        searchOnly({&renderer, &bystander});
        DlnaFragmentState state;
        const int row = openAndFind(state, renderer);
        QVERIFY(row >= 0);
        QVERIFY(TestEnv::waitFor([&] { return state.devices()->rowCount() == 2; }));

        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        state.tapDevice(rowOf(state, renderer.baseAddress()));
        // casting() is already true right after the tap returns, before any answer arrives.
        QVERIFY(state.casting());
        QVERIFY(TestEnv::waitFor([&] { return !state.casting(); }));
        QCOMPARE(toasts.size(), 1);
        // The toast shows the SetAVTransportURI answer text.
        QCOMPARE(toasts.first().first().toString(),
                 QString::fromUtf8(DlnaSamples::answerBody(QStringLiteral("12-SetAVTransportURI.txt"))));
        QCOMPARE(role(state, rowOf(state, renderer.baseAddress()), DlnaDeviceListModel::SelectedRole).toBool(), true);
        QCOMPARE(role(state, rowOf(state, bystander.baseAddress()), DlnaDeviceListModel::SelectedRole).toBool(), false);

        QVERIFY(TestEnv::waitFor([&] { return renderer.soapRequests().size() == 4; }));
        // The cast runs GetProtocolInfo, Stop, SetAVTransportURI and then Play, in that order,
        // each after the one before it.
        QCOMPARE(renderer.actions(), (QStringList{"GetProtocolInfo", "Stop", "SetAVTransportURI", "Play"}));
        const auto &setUri = renderer.soapRequests().at(2);
        const auto &play = renderer.soapRequests().at(3);
        QCOMPARE(setUri.path, QStringLiteral("/upnp/control/rendertransport1"));
        // The exact bytes are compared against the bodies written out above.
        QCOMPARE(setUri.body, expectedSetUriBody());
        QCOMPARE(play.soapAction, QByteArray("\"urn:schemas-upnp-org:service:AVTransport:1#Play\""));
        QCOMPARE(play.body, expectedPlayBody());
        QCOMPARE(bystander.soapRequests().size(), 0);
        QCOMPARE(toasts.size(), 1);  // Play's answer is not shown
    }

    void refusedCastShowsTheErrorAndClearsTheMark_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QStringList>("asked");
        // A device that answers GetProtocolInfo or Stop with an error is still sent the stream.
        QTest::newRow("UPnP fault") << int(FakeRenderer::Soap::Fault)
                                    << "501 Missing action request argument (CurrentURI)"
                                    << QStringList{"GetProtocolInfo", "Stop", "SetAVTransportURI"};
        // An HTML 400 on every action likewise still reaches SetAVTransportURI.
        QTest::newRow("HTML 400") << int(FakeRenderer::Soap::BadRequest) << "400 Bad Request"
                                  << QStringList{"GetProtocolInfo", "Stop", "SetAVTransportURI"};
        // A silent device ends the sequence at its first action after the 10 s timeout, unlike the
        // error answers, which let the cast continue to SetAVTransportURI.
        QTest::newRow("no answer within 10 s") << int(FakeRenderer::Soap::Silent)
                                               << "The device did not answer within 10 s"
                                               << QStringList{"GetProtocolInfo"};
    }

    void refusedCastShowsTheErrorAndClearsTheMark()
    {
        QFETCH(int, mode);
        QFETCH(QString, toast);
        QFETCH(QStringList, asked);
        FakeRenderer::Options options;
        options.soap = FakeRenderer::Soap(mode);
        FakeRenderer renderer(options);
        searchOnly({&renderer});
        DlnaFragmentState state;
        const int row = openAndFind(state, renderer);
        QVERIFY(row >= 0);

        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        state.tapDevice(row);
        QVERIFY(state.casting());
        QVERIFY(role(state, row, DlnaDeviceListModel::SelectedRole).toBool());
        // The 20 s budget leaves room for the 10 s timeout in the Silent row.
        QVERIFY(TestEnv::waitFor([&] { return !state.casting(); }, 20000));
        QCOMPARE(toasts.last().first().toString(), toast);
        // A refusal clears the mark that the tap set.
        QCOMPARE(role(state, rowOf(state, renderer.baseAddress()), DlnaDeviceListModel::SelectedRole).toBool(), false);
        QCOMPARE(renderer.actions(), asked);  // no Play after a refusal
    }

    void secondOpeningShowsTheDevicesOfTheFirst()
    {
        // Held in a unique_ptr so that the renderer can be destroyed halfway through the test.
        auto gone = std::make_unique<FakeRenderer>(ofType(kRenderer, QStringLiteral("Gone")));
        // The address is kept because the renderer is destroyed before it is checked.
        const QString goneAddress = gone->baseAddress();
        {
            searchOnly({gone.get()});
            DlnaFragmentState first;
            QVERIFY(openAndFind(first, *gone) >= 0);
            first.close();
            QVERIFY(!first.manager()->isRunning());
        }
        gone.reset();  // it left the network

        FakeRenderer stays(ofType(kRenderer, QStringLiteral("Stays")));
        searchOnly({&stays});
        DlnaFragmentState second;
        second.init();
        QVERIFY(second.searching());
        QCOMPARE(second.devices()->rowCount(), 0);  // empty until the first update
        QVERIFY(TestEnv::waitFor([&] { return second.devices()->rowCount() > 0; }));
        // The cached device that left is listed with the new one, in the order of the titles
        // shown.
        QCOMPARE(titles(second), (QStringList{QStringLiteral("Gone"), QStringLiteral("Stays")}));
        QVERIFY(rowOf(second, goneAddress) == 0);
    }

    void refreshShowsTheCacheAfterItsWait()
    {
        auto earlier = std::make_unique<FakeRenderer>(ofType(kRenderer, QStringLiteral("Earlier")));
        {
            searchOnly({earlier.get()});
            DlnaFragmentState first;
            // Leaving the scope destroys the first state, but its device stays in the shared
            // cache.
            QVERIFY(openAndFind(first, *earlier) >= 0);
        }
        earlier.reset();

        searchOnly({});  // nothing answers now
        DlnaFragmentState state;
        state.init();
        // This refresh starts its own wait, during which the rows stay empty.
        state.startSearchDevice();
        QVERIFY(state.searching());
        QCOMPARE(state.devices()->rowCount(), 0);
        QVERIFY(TestEnv::waitFor([&] { return !state.searching(); }));
        // When the wait ends, the list shows the cache, even though nothing answered.
        QCOMPARE(titles(state), QStringList{QStringLiteral("Earlier")});
        QVERIFY(state.manager()->isRunning());  // the refresh did not restart the search
    }

    void refreshKeepsItsRingWhileDevicesAnswer()
    {
        FakeRenderer renderer;
        searchOnly({&renderer});
        DlnaFragmentState state;
        // With the time set to a minute, searching() cannot end by timeout within this test, so
        // the check below shows that an answer alone does not end it.
        state.setTimes(DlnaFragmentState::searchTime, std::chrono::minutes(1));
        QVERIFY(openAndFind(state, renderer) >= 0);
        QVERIFY(!state.searching());
        QSignalSpy updates(state.manager()->deviceManager(), &DeviceManager::devicesUpdated);
        state.startSearchDevice();
        QVERIFY(TestEnv::waitFor([&] { return updates.size() > 0; }));  // the device answered again
        QVERIFY(state.searching());
        QCOMPARE(state.devices()->rowCount(), 1);
    }

    void searchMarkEndsWhenNoDeviceAnswers()
    {
        searchOnly({});
        DlnaFragmentState state;
        state.init();
        QVERIFY(state.searching());
        // With no targets, only the search timeout can clear the mark; 15 s allows for it.
        QVERIFY(TestEnv::waitFor([&] { return !state.searching(); }, 15000));
        QCOMPARE(state.devices()->rowCount(), 0);
    }

    void closingStopsTheControlPoint()
    {
        FakeRenderer renderer;
        searchOnly({&renderer});
        DlnaFragmentState state;
        QVERIFY(openAndFind(state, renderer) >= 0);
        state.close();
        QVERIFY(!state.manager()->isRunning());
        const qsizetype searches = renderer.searches().size();
        // This waits one send spacing plus 500 ms, so a send still scheduled would have arrived.
        QTest::qWait(int(DlnaManager::sendSpacing.count()) + 500);
        QCOMPARE(renderer.searches().size(), searches);
        // Closing stops the searches but keeps the device in the shared cache.
        QCOMPARE(DlnaFragmentState::cacheDeviceList().size(), 1);
    }

    void selectionFollowsTheLastCast()
    {
        FakeRenderer::Options refusing;
        refusing.soap = FakeRenderer::Soap::Fault;
        refusing.friendlyName = QStringLiteral("Refusing");
        FakeRenderer refuser(refusing);
        FakeRenderer accepter(ofType(kRenderer, QStringLiteral("Accepting")));
        searchOnly({&refuser, &accepter});
        DlnaFragmentState state;
        QVERIFY(openAndFind(state, refuser) >= 0);
        QVERIFY(TestEnv::waitFor([&] { return rowOf(state, accepter.baseAddress()) >= 0; }));

        state.tapDevice(rowOf(state, accepter.baseAddress()));
        QVERIFY(TestEnv::waitFor([&] { return !state.casting(); }));
        // The second tap moves the mark to the refuser at once, before its answer arrives.
        state.tapDevice(rowOf(state, refuser.baseAddress()));
        QVERIFY(role(state, rowOf(state, refuser.baseAddress()), DlnaDeviceListModel::SelectedRole).toBool());
        QVERIFY(!role(state, rowOf(state, accepter.baseAddress()), DlnaDeviceListModel::SelectedRole).toBool());
        QVERIFY(TestEnv::waitFor([&] { return !state.casting(); }));
        // After the refusal, no row is selected: the accepter's earlier mark does not return.
        for (int row = 0; row < state.devices()->rowCount(); ++row)
            QVERIFY(!role(state, row, DlnaDeviceListModel::SelectedRole).toBool());
    }
};

KETRA_TEST_MAIN(TestDlnaFragmentState, .coreOnly = true)

#include "test_dlna_fragment_state.moc"
