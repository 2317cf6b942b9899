// What the control point reads from devices and what it writes to them, without sockets.
#include "cast/device_description.h"
#include "cast/search_targets.h"
#include "cast/soap_envelope.h"
#include "cast/stream_choice.h"
#include "cast/ssdp_message.h"
#include "support/fake_renderer.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTest>
#include <QXmlStreamReader>

namespace {
// Every description row that passes kLocation resolves relative control URLs against it and checks
// hosts against it. The refusal rows reuse it too, so in those rows only the XML differs from an
// accepted case.
const QUrl kLocation(QStringLiteral("http://10.213.0.1:49494/description.xml"));

// Reads the recorded description answer from the samples. description() and most description rows
// derive their variants from this one body.
QByteArray recordedDescription()
{
    return DlnaSamples::answerBody(QStringLiteral("10-description.txt"));
}

// The recorded description with `from` replaced by `to`.
QByteArray description(const QByteArray &from, const QByteArray &to)
{
    QByteArray xml = recordedDescription();
    // Stops the run at once when the searched text is absent. Otherwise an edited sample would
    // quietly hand the row an unchanged recording, and the row would pass or fail for the wrong
    // reason.
    if (!xml.contains(from))
        qFatal("sample lacks %s", from.constData());
    // QByteArray::replace swaps every occurrence of from, not just the first, so a string that
    // appears more than once changes everywhere.
    return xml.replace(from, to);
}

// The text of the first element `name` in `xml`.
QString textOf(const QString &xml, const QString &name)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        // name() is the local name, so a prefixed element such as a SOAP argument is found by its
        // bare name. readElementText decodes entities and CDATA, which lets the metadata test read
        // a nested document back as plain text.
        if (reader.isStartElement() && reader.name() == name)
            return reader.readElementText();
    }
    // Returns a marker carrying the reader's error instead of an empty string. A missing element
    // then shows in the QCOMPARE output and can never equal an expected empty title.
    return QStringLiteral("<missing %1: %2>").arg(name, reader.errorString());
}
}

// Exercises message reading and building on in-memory bytes only: SSDP answers, M-SEARCH requests,
// search targets, device descriptions, SOAP envelopes, DIDL-Lite metadata and fault bodies.
class TestDlnaMessages : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a datagram with the LOCATION the parser should yield. The hand-written rows
    // cover header spelling, repeated headers, requests that are not answers, unsupported schemes,
    // empty or binary input and size.
    void ssdpAnswersAreReadTolerantly_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("location");  // empty: the datagram is no usable answer

        const QString recorded = kLocation.toString();
        // Each listed recording must parse to the same LOCATION as the recorded description
        // sample.
        for (const char *file : {"02-ssdp-answer.txt", "03-ssdp-answer.txt", "04-ssdp-answer.txt",
                                 "05-ssdp-answer.txt", "06-ssdp-answer.txt", "07-ssdp-answer.txt",
                                 "09-ssdp-answer.txt"})
            QTest::newRow(file) << DlnaSamples::datagram(QString::fromLatin1(file)) << recorded;
        // A lower-case status line and header name, runs of spaces around the colon and value, and
        // LF-only line ends must still give the trimmed LOCATION.
        QTest::newRow("lower-case names, extra spaces, bare LF")
            << QByteArray("http/1.1   200   OK\nlocation  :   http://10.0.0.7:8080/d.xml   \nst: ssdp:all\n\n")
            << QStringLiteral("http://10.0.0.7:8080/d.xml");
        QTest::newRow("mixed-case name") << QByteArray("HTTP/1.1 200 OK\r\nLoCaTiOn: http://10.0.0.7/x\r\n\r\n")
                                         << QStringLiteral("http://10.0.0.7/x");
        // When LOCATION repeats, the first value is kept and the later one ignored.
        QTest::newRow("first of repeated LOCATION wins")
            << QByteArray("HTTP/1.1 200 OK\r\nLOCATION: http://10.0.0.7/a\r\nLOCATION: http://10.0.0.8/b\r\n\r\n")
            << QStringLiteral("http://10.0.0.7/a");
        // A request carries a start line rather than a 200 status line, so it yields no answer
        // even when it has a LOCATION header, as the NOTIFY row shows too.
        QTest::newRow("an M-SEARCH is no answer") << DlnaSamples::datagram(QStringLiteral("01-msearch-all.txt"))
                                                  << QString();
        QTest::newRow("NOTIFY is no answer")
            << QByteArray("NOTIFY * HTTP/1.1\r\nLOCATION: http://10.0.0.7/x\r\nNTS: ssdp:alive\r\n\r\n") << QString();
        // Only status 200 counts; any other code with a valid LOCATION gives no answer.
        QTest::newRow("status other than 200") << QByteArray("HTTP/1.1 404 Not Found\r\nLOCATION: http://10.0.0.7/x\r\n\r\n")
                                               << QString();
        QTest::newRow("no LOCATION") << QByteArray("HTTP/1.1 200 OK\r\nST: ssdp:all\r\n\r\n") << QString();
        // Only http LOCATION values with a host are accepted. https, file and an http URL with no
        // authority each give no answer.
        QTest::newRow("https LOCATION") << QByteArray("HTTP/1.1 200 OK\r\nLOCATION: https://10.0.0.7/x\r\n\r\n")
                                        << QString();
        QTest::newRow("file LOCATION") << QByteArray("HTTP/1.1 200 OK\r\nLOCATION: file:///etc/passwd\r\n\r\n")
                                       << QString();
        QTest::newRow("LOCATION without host") << QByteArray("HTTP/1.1 200 OK\r\nLOCATION: http:/x\r\n\r\n")
                                               << QString();
        // Empty and non-text input must simply be refused without producing an answer.
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("binary") << QByteArray("\x00\xff\r\n:\r\n", 6) << QString();
        // About 20 KB of extra header text makes the whole datagram refused despite its valid
        // LOCATION. Any size limit the parser applies must therefore stay below this.
        QTest::newRow("oversized") << QByteArray("HTTP/1.1 200 OK\r\nLOCATION: http://10.0.0.7/x\r\nX: ")
                                          + QByteArray(20000, 'a') + "\r\n\r\n"
                                   << QString();
    }

    void ssdpAnswersAreReadTolerantly()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, location);
        const auto answer = SsdpAnswer::parse(datagram);
        // has_value must match whether a location is expected. A refusal row fails if any answer
        // comes back, and an accepted row also compares the exact URL text.
        QCOMPARE(answer.has_value(), !location.isEmpty());
        if (answer)
            QCOMPARE(answer->location.toString(), location);
    }

    // Besides LOCATION, the ST and USN headers of a recorded answer are kept verbatim, including
    // the double-colon join inside the USN.
    void recordedAnswersKeepTheirSearchTargets()
    {
        const auto answer = SsdpAnswer::parse(DlnaSamples::datagram(QStringLiteral("09-ssdp-answer.txt")));
        QVERIFY(answer);
        QCOMPARE(answer->st, QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1"));
        QCOMPARE(answer->usn, QStringLiteral("uuid:4d696e69-444c-164e-9d41-b827eb3a9c01::"
                                             "urn:schemas-upnp-org:device:MediaRenderer:1"));
    }

    // One row per search-target constant, so the request is checked for both the renderer type and
    // the catch-all target.
    void mSearchRequestsCarryTheirTarget_data()
    {
        QTest::addColumn<QByteArray>("st");
        QTest::newRow("renderer") << QByteArray(mediaRendererType);
        QTest::newRow("all") << QByteArray(ssdpAll);
    }

    void mSearchRequestsCarryTheirTarget()
    {
        QFETCH(QByteArray, st);
        // The HOST value and the user agent are passed in here, and both must reappear unchanged
        // as headers below.
        const QByteArray request = mSearchRequest("127.0.0.1:4000", st, "ketra/1 UPnP/1.1");
        // The start line must be exact with CRLF, and the message must close with an empty line.
        QVERIFY(request.startsWith("M-SEARCH * HTTP/1.1\r\n"));
        QVERIFY(request.endsWith("\r\n\r\n"));
        // Headers are looked up by lower-case keys, so ssdpHeaders folds names. MAN keeps its
        // double quotes and MX is fixed at 2.
        const auto headers = ssdpHeaders(request);
        QCOMPARE(headers.value("host"), QByteArray("127.0.0.1:4000"));
        QCOMPARE(headers.value("man"), QByteArray("\"ssdp:discover\""));
        QCOMPARE(headers.value("mx"), QByteArray("2"));
        QCOMPARE(headers.value("st"), st);
        QCOMPARE(headers.value("user-agent"), QByteArray("ketra/1 UPnP/1.1"));
    }

    // The rows show that the standard multicast group is added only when the flag is set, and is
    // put first. Configured entries naming any multicast or broadcast address are dropped rather
    // than used.
    void searchTargetsSendMulticastOnlyByTheFlag_data()
    {
        QTest::addColumn<bool>("multicast");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("expected");  // name of each target, in order

        QTest::newRow("off, loopback") << false << QStringList{"127.0.0.1:4000"} << QStringList{"127.0.0.1:4000"};
        QTest::newRow("on adds the group first")
            << true << QStringList{"127.0.0.1:4000"} << QStringList{"239.255.255.250:1900", "127.0.0.1:4000"};
        QTest::newRow("the group in the list is refused")
            << false << QStringList{"239.255.255.250:1900", "127.0.0.1:5"} << QStringList{"127.0.0.1:5"};
        QTest::newRow("any multicast address is refused") << false << QStringList{"224.0.0.1:1900"} << QStringList{};
        QTest::newRow("broadcast is refused") << false << QStringList{"255.255.255.255:1900"} << QStringList{};
        // IPv6 entries are written and named in brackets; loopback is kept while multicast is
        // refused, as for IPv4.
        QTest::newRow("IPv6 loopback") << false << QStringList{"[::1]:4000"} << QStringList{"[::1]:4000"};
        QTest::newRow("IPv6 multicast is refused") << false << QStringList{"[ff02::c]:1900"} << QStringList{};
        // Whitespace around the host, the colon and the port is removed before the target is
        // named.
        QTest::newRow("spaces are trimmed") << false << QStringList{" 127.0.0.1 : 4000 "} << QStringList{"127.0.0.1:4000"};
        // A repeated entry yields one target, so no address is searched twice.
        QTest::newRow("duplicates once") << false << QStringList{"127.0.0.1:4000", "127.0.0.1:4000"}
                                         << QStringList{"127.0.0.1:4000"};
        // Each malformed entry is dropped silently: empty, no port, port 0, a port above 65535, a
        // host name instead of an address, and no host. A list of only these gives no targets at
        // all.
        QTest::newRow("malformed entries are dropped")
            << false << QStringList{"", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "host.example:1900", ":1900"}
            << QStringList{};
    }

    void searchTargetsSendMulticastOnlyByTheFlag()
    {
        QFETCH(bool, multicast);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, expected);
        QStringList hosts;
        // name() gives host:port, with IPv6 hosts in brackets, as the expected lists show.
        for (const SearchTarget &target : searchTargets(multicast, entries))
            hosts.append(target.name());
        QCOMPARE(hosts, expected);
    }

    // Whatever address a search goes to, the HOST header names the standard SSDP group of that
    // address's family and its port 1900. The entry's own address and port are not used, even for
    // a loopback target on another port.
    void searchesCarryTheStandardHostWhateverTheTarget_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("IPv4 unicast") << "192.168.1.20:1900" << QByteArray("239.255.255.250:1900");
        QTest::newRow("IPv4 loopback, other port") << "127.0.0.1:4000" << QByteArray("239.255.255.250:1900");
        QTest::newRow("IPv6 unicast") << "[fe80::1]:1900" << QByteArray("[FF02::C]:1900");
        QTest::newRow("IPv6 loopback") << "[::1]:4000" << QByteArray("[FF02::C]:1900");
    }

    void searchesCarryTheStandardHostWhateverTheTarget()
    {
        QFETCH(QString, entry);
        QFETCH(QByteArray, host);
        // With multicast off, the single entry is the only target, so first() is that entry's
        // target.
        const QList<SearchTarget> targets = searchTargets(false, {entry});
        QCOMPARE(targets.size(), 1);
        QCOMPARE(targets.first().hostHeader(), host);
    }

    // Each row gives a description, the LOCATION it came from, and the expected base address,
    // device type, name and AVTransport control URL. An empty control means no AVTransport service
    // was found.
    void descriptionsAreRead_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("baseAddress");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("friendlyName");
        QTest::addColumn<QString>("control");

        const QString renderer = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1");
        // The recorded sample puts URLBase after the device element, so the parser must not need
        // it before it meets the control URLs.
        QTest::newRow("recorded, URLBase at the end")
            << recordedDescription() << kLocation.toString() << "http://10.213.0.1:49494" << renderer << "DLNA Peer"
            << "http://10.213.0.1:49494/upnp/control/rendertransport1";
        // With URLBase removed, URLs resolve against LOCATION. A leading slash makes the control
        // path absolute on that host, so the description's own directory does not appear in it.
        QTest::newRow("no URLBase: relative to LOCATION")
            << description("<URLBase>http://10.213.0.1:49494/</URLBase>", "")
            << "http://10.213.0.1:49494/dev/desc.xml" << "http://10.213.0.1:49494" << renderer << "DLNA Peer"
            << "http://10.213.0.1:49494/upnp/control/rendertransport1";
        // Without a leading slash, the control path is relative to LOCATION's directory:
        // /dev/desc.xml plus ctl/transport gives /dev/ctl/transport.
        QTest::newRow("no URLBase, control URL without leading slash")
            << description("<URLBase>http://10.213.0.1:49494/</URLBase>", "")
                   .replace("<controlURL>/upnp/control/rendertransport1", "<controlURL>ctl/transport")
            << "http://10.213.0.1:49494/dev/desc.xml" << "http://10.213.0.1:49494" << renderer << "DLNA Peer"
            << "http://10.213.0.1:49494/dev/ctl/transport";
        // A URLBase with a path moves both the port and the directory: base /r/ plus ctl gives
        // /r/ctl. baseAddress keeps only scheme, host and port.
        QTest::newRow("URLBase with a path")
            << description("<URLBase>http://10.213.0.1:49494/</URLBase>", "<URLBase>http://10.213.0.1:7000/r/</URLBase>")
                   .replace("<controlURL>/upnp/control/rendertransport1", "<controlURL>ctl")
            << kLocation.toString() << "http://10.213.0.1:7000" << renderer << "DLNA Peer"
            << "http://10.213.0.1:7000/r/ctl";
        // An absolute control URL is accepted when it names the same host and port as the base.
        QTest::newRow("absolute control URL on the same host")
            << description("<controlURL>/upnp/control/rendertransport1",
                           "<controlURL>http://10.213.0.1:49494/abs/transport")
            << kLocation.toString() << "http://10.213.0.1:49494" << renderer << "DLNA Peer"
            << "http://10.213.0.1:49494/abs/transport";
        // &amp; and a CDATA section are both decoded into the name text, giving literal & and
        // angle brackets.
        QTest::newRow("entities and CDATA in names")
            << description("<friendlyName>DLNA Peer", "<friendlyName>Tom &amp; Jerry <![CDATA[<TV>]]>")
            << kLocation.toString() << "http://10.213.0.1:49494" << renderer << "Tom & Jerry <TV>"
            << "http://10.213.0.1:49494/upnp/control/rendertransport1";
        // Turning the AVTransport service into a ContentDirectory and the device into a
        // MediaServer still parses. It gives an empty control URL and, as checked below, an empty
        // transport type.
        QTest::newRow("media server without transport")
            << description("urn:schemas-upnp-org:service:AVTransport:1</serviceType>",
                           "urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>")
                   .replace("device:MediaRenderer:1", "device:MediaServer:1")
            << kLocation.toString() << "http://10.213.0.1:49494" << "urn:schemas-upnp-org:device:MediaServer:1"
            << "DLNA Peer" << "";
        // The root device here has no AVTransport, so the embedded renderer's type, name and
        // control are reported. Its control is resolved against LOCATION because there is no
        // URLBase.
        QTest::newRow("embedded renderer gives type, name and control")
            << QByteArray("<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
                          "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
                          "<friendlyName>NAS</friendlyName><deviceList><device>"
                          "<deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
                          "<friendlyName>NAS player</friendlyName><serviceList><service>"
                          "<serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>"
                          "<controlURL>/avt</controlURL></service></serviceList></device></deviceList>"
                          "</device></root>")
            << kLocation.toString() << "http://10.213.0.1:49494" << renderer << "NAS player"
            << "http://10.213.0.1:49494/avt";
    }

    void descriptionsAreRead()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, location);
        QFETCH(QString, baseAddress);
        QFETCH(QString, deviceType);
        QFETCH(QString, friendlyName);
        QFETCH(QString, control);
        // parse returns either the description or an error text. An error fails the row with that
        // text as the message.
        const auto parsed = DeviceDescription::parse(xml, QUrl(location));
        if (const auto *fault = std::get_if<QString>(&parsed))
            QFAIL(qPrintable(*fault));
        const auto &d = std::get<DeviceDescription>(parsed);
        QCOMPARE(d.baseAddress(), baseAddress);
        QCOMPARE(d.deviceType, deviceType);
        QCOMPARE(d.friendlyName, friendlyName);
        QCOMPARE(d.avTransportControl.toString(), control);
        // Transport type and control URL are filled together, so a row expecting no control also
        // expects no type.
        QCOMPARE(d.avTransportType.isEmpty(), control.isEmpty());
    }

    // Every row must come back as an error string, never as a partially filled description.
    void unsafeOrBrokenDescriptionsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("location");

        const QString location = kLocation.toString();
        const QByteArray base = "<URLBase>http://10.213.0.1:49494/</URLBase>";
        // The any-DOCTYPE row shows that every DOCTYPE is refused. The external-entity and
        // entity-expansion bodies are therefore turned away before any entity is resolved.
        QTest::newRow("external entity") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM "
                                                       "\"file:///etc/passwd\">]><root><device><friendlyName>&x;"
                                                       "</friendlyName></device></root>")
                                         << location;
        QTest::newRow("internal entity expansion")
            << QByteArray("<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                          "<root><device><friendlyName>&b;&b;&b;</friendlyName></device></root>")
            << location;
        QTest::newRow("any DOCTYPE") << QByteArray("<!DOCTYPE root><root><device/></root>") << location;
        // An entity reference with no declaration is an XML error and refuses the description.
        QTest::newRow("undeclared entity") << description("DLNA Peer", "&peer;") << location;
        // Inserting 300 KiB of text into modelName must exceed the parser's size bound.
        QTest::newRow("larger than the bound")
            << description("<modelName>gmediarender", "<modelName>" + QByteArray(300 * 1024, 'x')) << location;
        // Cutting the recording to its first 600 bytes leaves the document unclosed.
        QTest::newRow("malformed") << recordedDescription().left(600) << location;
        // Well-formed XML without the description structure is refused, not read as an empty
        // device.
        QTest::newRow("not a description") << QByteArray("<html><body>hello</body></html>") << location;
        // URLBase must be http on LOCATION's host. https, file or another host refuses the whole
        // description rather than falling back to LOCATION.
        QTest::newRow("URLBase https") << description(base, "<URLBase>https://10.213.0.1:49494/</URLBase>")
                                       << location;
        QTest::newRow("URLBase file") << description(base, "<URLBase>file:///tmp/</URLBase>") << location;
        QTest::newRow("URLBase on another host") << description(base, "<URLBase>http://203.0.113.9/</URLBase>")
                                                 << location;
        // Control URLs are checked after resolution. Another host, another scheme, or a
        // scheme-relative reference that resolves to another host are all refused.
        QTest::newRow("control URL on another host")
            << description("<controlURL>/upnp/control/rendertransport1", "<controlURL>http://203.0.113.9/ctl")
            << location;
        QTest::newRow("control URL of another scheme")
            << description("<controlURL>/upnp/control/rendertransport1", "<controlURL>ftp://10.213.0.1/ctl")
            << location;
        QTest::newRow("scheme-relative control URL to another host")
            << description("<controlURL>/upnp/control/rendertransport1", "<controlURL>//203.0.113.9/ctl")
            << location;
        // 2000 nested device levels that are never closed must end in an error rather than an
        // unbounded descent.
        QTest::newRow("devices nested without end")
            << "<root><device>" + QByteArray("<deviceList><device>").repeated(2000) + "</root>" << location;
        // The LOCATION itself must be http, even when the body is the valid recording.
        QTest::newRow("LOCATION not http") << recordedDescription() << QStringLiteral("https://10.213.0.1/d.xml");
    }

    void unsafeOrBrokenDescriptionsAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, location);
        const auto parsed = DeviceDescription::parse(xml, QUrl(location));
        QVERIFY(std::holds_alternative<QString>(parsed));
    }

    // Rows name the action, the file of its recorded request body, and the exact SOAPAction
    // header: the service type and action joined by # inside double quotes.
    void requestBodiesMatchTheRecordedOnes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("Play") << "Play" << "13-Play.txt"
                              << QByteArray("\"urn:schemas-upnp-org:service:AVTransport:1#Play\"");
        QTest::newRow("SetAVTransportURI, empty metadata")
            << "SetAVTransportURI" << "12-SetAVTransportURI.txt"
            << QByteArray("\"urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI\"");
    }

    void requestBodiesMatchTheRecordedOnes()
    {
        QFETCH(QString, action);
        QFETCH(QString, sample);
        QFETCH(QByteArray, header);
        const QString type = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
        // Play uses Soap::play(). SetAVTransportURI is built by hand with an empty
        // CurrentURIMetaData, the shape of the recorded request named in its row.
        const Soap::Arguments args = action == QLatin1String("Play")
                                         ? Soap::play()
                                         : Soap::Arguments{{"InstanceID", "0"},
                                                           {"CurrentURI", "http://127.0.0.1:8765/tone.wav"},
                                                           {"CurrentURIMetaData", ""}};
        // Bytes are compared, so the declaration, spacing, namespaces and line ends of the
        // envelope are all fixed by the recording.
        QCOMPARE(Soap::envelope(type, action, args), DlnaSamples::requestBody(sample));
        QCOMPARE(Soap::actionHeader(type, action), header);
    }

    // Titles and URLs with markup, ampersands, already-escaped text and non-Latin characters must
    // come back unchanged after two XML reads. That holds only if each layer is escaped exactly
    // once.
    void metadataIsEscapedExactlyOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("protocolInfo");
        QTest::newRow("plain") << "http://127.0.0.1:8947/media/ep1.mp4" << "Episode 1" << "http-get:*:video/mp4:*";
        QTest::newRow("markup in title, & in query")
            << "http://127.0.0.1:8947/hls/master.m3u8?a=1&b=<2>" << "Tom & Jerry <\"1\"> 'x' &amp;"
            << "http-get:*:application/vnd.apple.mpegurl:*";
        QTest::newRow("dash") << "http://127.0.0.1:8947/dash/manifest.mpd" << "進撃の巨人 第1話"
                              << "http-get:*:application/dash+xml:*";
        // A URL with no extension gives a wildcard MIME in protocolInfo, and an empty title must
        // come back empty.
        QTest::newRow("unknown kind") << "http://127.0.0.1:8947/stream" << "" << "http-get:*:*:*";
    }

    void metadataIsEscapedExactlyOnce()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QString, protocolInfo);
        // streamMime receives a candidate with this URL and no type, so the MIME comes from the
        // URL alone. The expected protocolInfo shows the result for each extension.
        const QByteArray body = Soap::envelope(QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1"),
                                               QStringLiteral("SetAVTransportURI"),
                                               Soap::setAVTransportUri(url, title, streamMime({url, {}})));
        // One XML read of the request gives the address and the metadata document as text...
        const QString envelope = QString::fromUtf8(body);
        // The outer read decodes the envelope once, giving the instance, the URL and the DIDL-Lite
        // document as plain text.
        QCOMPARE(textOf(envelope, QStringLiteral("InstanceID")), QStringLiteral("0"));
        QCOMPARE(textOf(envelope, QStringLiteral("CurrentURI")), url);
        const QString didl = textOf(envelope, QStringLiteral("CurrentURIMetaData"));
        QVERIFY(didl.startsWith(QLatin1String("<DIDL-Lite ")));
        // ...and a second read of that document gives the title, class and resource.
        QCOMPARE(textOf(didl, QStringLiteral("title")), title);
        QCOMPARE(textOf(didl, QStringLiteral("class")), QStringLiteral("object.item.videoItem"));
        QCOMPARE(textOf(didl, QStringLiteral("res")), url);
        // Walks forward to the res start element so its protocolInfo attribute can be read, since
        // textOf returns only element text.
        QXmlStreamReader reader(didl);
        while (!reader.atEnd() && !(reader.isStartElement() && reader.name() == QLatin1String("res")))
            reader.readNext();
        QCOMPARE(reader.attributes().value(QLatin1String("protocolInfo")).toString(), protocolInfo);
    }

    // For UPnP faults the expected text is the error code and its description joined by a space.
    // Success bodies, an HTML error page, a DOCTYPE body and empty input give no fault.
    void faultsGiveCodeAndDescription_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");  // empty: no fault
        QTest::newRow("missing argument") << DlnaSamples::answerBody(QStringLiteral("17-fault-missing-arg.txt"))
                                          << "501 Missing action request argument (CurrentURI)";
        QTest::newRow("bad action") << DlnaSamples::answerBody(QStringLiteral("18-fault-bad-action.txt"))
                                    << "501 Action Failed";
        QTest::newRow("HTML 400") << DlnaSamples::answerBody(QStringLiteral("19-fault-malformed-xml-400.txt"))
                                  << QString();
        QTest::newRow("success answer") << DlnaSamples::answerBody(QStringLiteral("12-SetAVTransportURI.txt"))
                                        << QString();
        // A body behind a DOCTYPE is not read as a fault, even though it has the UPnPError shape.
        QTest::newRow("fault behind a DOCTYPE")
            << QByteArray("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><UPnPError>"
                          "<errorCode>&e;</errorCode></UPnPError>")
            << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void faultsGiveCodeAndDescription()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // value_or maps "no fault" to an empty string, so both kinds of row compare against one
        // column.
        QCOMPARE(Soap::faultText(body).value_or(QString()), expected);
    }
};

KETRA_TEST_MAIN(TestDlnaMessages, .coreOnly = true)

#include "test_dlna_messages.moc"
