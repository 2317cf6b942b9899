// What a cast sends, in which order, and the side-car subtitle that goes with it, without sockets.
#include "cast/cast_plan.h"
#include "cast/soap_envelope.h"
#include "cast/subtitle_sidecar.h"
#include "support/fake_renderer.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTest>
#include <QXmlStreamReader>

namespace {
// Four fixed candidates. brief() tells sources apart by comparing whole CastCandidate values
// against these constants, so each plan entry's source must equal one of them to be named
// correctly.
const CastCandidate kHls{QStringLiteral("http://127.0.0.1:8947/media/hls/index.m3u8"), QStringLiteral("hls")};
const CastCandidate kDash{QStringLiteral("http://127.0.0.1:8947/media/dash/manifest.mpd"), QStringLiteral("dash")};
const CastCandidate kMp4{QStringLiteral("http://127.0.0.1:8947/media/demo.mp4"), QStringLiteral("mp4")};
// A local path with an empty type. In the rows below it either goes through the relay as it is or
// is remuxed, and brief() names it "mkv" only because it matches none of the three URLs.
const CastCandidate kMkvFile{QStringLiteral("/home/u/Anime/Show - 01.mkv"), {}};

// A plan written short: "direct mp4 video/mp4", "remux hls video/mpegts", "file mkv video/x-matroska".
QStringList brief(const QList<CastSending> &plan)
{
    // Each sending becomes one line of via, source name and mime, plus an extension for remuxes
    // and "unfit" where the sink list does not take it.
    QStringList out;
    for (const CastSending &s : plan) {
        // Only Direct and RelayFile get words of their own; any other via prints as "remux".
        const QString via = s.via == CastSending::Via::Direct ? QStringLiteral("direct")
                            : s.via == CastSending::Via::RelayFile ? QStringLiteral("file")
                                                                    : QStringLiteral("remux");
        // Any source that is none of the three URL constants prints as "mkv", kMkvFile included,
        // so an unexpected source would also show up as "mkv".
        const QString name = s.source == kHls ? QStringLiteral("hls") : s.source == kDash ? QStringLiteral("dash")
                             : s.source == kMp4 ? QStringLiteral("mp4") : QStringLiteral("mkv");
        QString line = via + u' ' + name + u' ' + s.mime;
        // Only remux sendings carry the container extension from remuxExtension(s.format), as in
        // "remux hls video/mpegts ts".
        if (s.via == CastSending::Via::RelayRemux)
            line += u' ' + remuxExtension(s.format);
        // Set where the plan sends something the list does not take, as in the "nothing taken"
        // row.
        if (!s.fits)
            line += QStringLiteral(" unfit");
        out << line;
    }
    return out;
}

// Builds a sink list in the form the parser reads: {"video/mp4", "video/mp2t"} gives
// "http-get:*:video/mp4:*,http-get:*:video/mp2t:*".
QString sinkOf(const QStringList &mimes)
{
    QStringList entries;
    for (const QString &mime : mimes)
        entries << QStringLiteral("http-get:*:%1:*").arg(mime);
    return entries.join(u',');
}
}

// Lets a candidate list travel through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(QList<CastCandidate>)

class TestCastPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives candidates, a sink list and the plan expected in order; the mime in each line
    // is the one written in the list, not a fixed name.
    void ranksBySinkList_data()
    {
        QTest::addColumn<QList<CastCandidate>>("candidates");
        QTest::addColumn<QString>("sink");  // "none": the device gave no list
        QTest::addColumn<QStringList>("plan");
        const QList<CastCandidate> episode{kHls, kDash, kMp4};
        // The progressive mp4 leads although it is the third candidate. Both manifests are remuxed
        // before dash is tried as it is, and hls is never sent as it is because its manifest type
        // is not listed.
        QTest::newRow("the recorded renderer: mp4 as quicktime, ts as mpegts, dash listed")
            << episode << DlnaSamples::recordedSink()
            << QStringList{"direct mp4 video/mp4", "remux hls video/mpegts ts", "remux dash video/mpegts ts",
                           "direct dash application/dash+xml"};
        // Candidates arrive dash first, yet mp4 still leads the plan.
        QTest::newRow("progressive before manifests, whatever the order")
            << QList<CastCandidate>{kDash, kMp4} << sinkOf({"application/dash+xml", "video/mp4", "video/mp2t"})
            << QStringList{"direct mp4 video/mp4", "remux dash video/mp2t ts", "direct dash application/dash+xml"};
        // With no MPEG-TS name in the list, the remux target becomes Matroska under the list's own
        // "video/x-mkv".
        QTest::newRow("no ts: matroska")
            << QList<CastCandidate>{kHls} << sinkOf({"video/x-mkv", "video/mp4"})
            << QStringList{"remux hls video/x-mkv mkv"};
        // With only mp4 listed, the remux goes to mp4 with the mp4 extension.
        QTest::newRow("neither ts nor matroska: fragmented mp4")
            << QList<CastCandidate>{kHls} << sinkOf({"video/mp4"}) << QStringList{"remux hls video/mp4 mp4"};
        QTest::newRow("dlna's ts name") << QList<CastCandidate>{kHls} << sinkOf({"video/vnd.dlna.mpeg-tts"})
                                        << QStringList{"remux hls video/vnd.dlna.mpeg-tts ts"};
        // A local file whose container is listed is sent unchanged, and only that one sending is
        // planned.
        QTest::newRow("a local file as it is, through the relay")
            << QList<CastCandidate>{kMkvFile} << sinkOf({"video/x-matroska", "video/mp2t"})
            << QStringList{"file mkv video/x-matroska"};
        // The same file with no matroska entry is remuxed to the list's ts name.
        QTest::newRow("a local file the device does not take: remuxed")
            << QList<CastCandidate>{kMkvFile} << sinkOf({"video/mpeg", "video/mp2t"})
            << QStringList{"remux mkv video/mp2t ts"};
        // With no list, every sending counts as fitting, so both manifests appear twice and
        // video/mp2t is the remux mime.
        QTest::newRow("no list: everything counts as taken")
            << episode << "none"
            << QStringList{"direct mp4 video/mp4", "remux hls video/mp2t ts", "remux dash video/mp2t ts",
                           "direct hls application/vnd.apple.mpegurl", "direct dash application/dash+xml"};
        // When nothing fits, a single sending is kept: the first candidate as it is, marked unfit.
        QTest::newRow("nothing taken: the first as it is, unfit")
            << episode << sinkOf({"audio/mpeg"}) << QStringList{"direct hls application/vnd.apple.mpegurl unfit"};
        // Neither another scheme nor a relative path is planned, even against a "*" list.
        QTest::newRow("other schemes never")
            << QList<CastCandidate>{{QStringLiteral("ftp://x/a.mp4"), {}}, {QStringLiteral("relative.mp4"), {}}}
            << sinkOf({"*"}) << QStringList{};
    }

    void ranksBySinkList()
    {
        QFETCH(QList<CastCandidate>, candidates);
        QFETCH(QString, sink);
        QFETCH(QStringList, plan);
        // The "none" marker stands for a device with no list at all (nullopt); any other string is
        // parsed by sinkProtocols.
        const auto list = sink == QLatin1String("none") ? std::nullopt : std::optional(sinkProtocols(sink));
        QCOMPARE(brief(planCast(candidates, list)), plan);
    }

    void convertsSubtitlesToSrt()
    {
        // 61001 ms is 00:01:01,001 and 3723004 ms is 01:02:03,004. The zero-length cue and the
        // whitespace-only cue are dropped, and the blank line inside "A\n\nB" is removed.
        const QByteArray srt = toSrt({{61001, 62500, QStringLiteral("Hello\nthere")},
                                      {0, 0, QStringLiteral("never shown")},
                                      {3723004, 3724000, QStringLiteral("A\n\nB")},
                                      {5, 10, QStringLiteral("  ")}});
        // Kept cues are renumbered from 1, with CRLF line ends and a blank line after each cue.
        QCOMPARE(srt, QByteArray("1\r\n00:01:01,001 --> 00:01:02,500\r\nHello\r\nthere\r\n\r\n"
                                 "2\r\n01:02:03,004 --> 01:02:04,000\r\nA\r\nB\r\n\r\n"));
    }

    void readsAssEvents()
    {
        // The script mixes a Comment line, override tags, \N and \h escapes, a drawing between \p1
        // and \p0, a CRLF line end, a comma inside the text and an unreadable start time.
        const QString script = QStringLiteral(
            "[Script Info]\nTitle: x\n\n[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n"
            "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
            "Comment: 0,0:00:00.00,0:00:05.00,Default,,0,0,0,,not shown\n"
            "Dialogue: 0,0:00:03.50,0:00:04.00,Default,,0,0,0,,{\\i1}Second{\\i0}, with a comma\\Nand a break\n"
            "Dialogue: 0,0:00:01.00,0:00:02.25,Default,,0,0,0,,First\\hword\r\n"
            "Dialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,{\\p1}m 0 0 l 10 10{\\p0}Drawn\n"
            "Dialogue: 0,bad,0:00:06.00,Default,,0,0,0,,Broken time\n");
        // Events come back in start order rather than script order: the 1.00 s line is listed
        // after the 3.50 s one.
        const QList<TimedText> events = assEvents(script);
        // Tags and drawing commands are stripped, \N becomes a newline and \h a space. The line
        // with a bad time and the Comment line are missing.
        QCOMPARE(events, (QList<TimedText>{{1000, 2250, QStringLiteral("First word")},
                                           {3500, 4000, QStringLiteral("Second, with a comma\nand a break")},
                                           {5000, 6000, QStringLiteral("Drawn")}}));
    }

    // The metadata names the side-car twice: a res of type text/srt and Samsung's caption element.
    void metadataNamesTheSideCar()
    {
        const QString url = QStringLiteral("http://10.0.0.2:5000/abc/media.ts");
        // The query's '&' must be escaped in the XML; otherwise the reader below reports an error.
        const QString srt = QStringLiteral("http://10.0.0.2:5000/abc/subtitle.srt?a=1&b=2");
        const QString didl = Soap::videoMetadata(url, QStringLiteral("Ep 1"), QStringLiteral("video/mp2t"), srt);
        QXmlStreamReader xml(didl);
        QStringList res;
        QString caption;
        QString captionType;
        while (!xml.atEnd()) {
            xml.readNext();
            // Each res is recorded as its protocolInfo followed by its text, so type and URL are
            // checked together.
            if (xml.isStartElement() && xml.name() == QLatin1String("res")) {
                const QString info = xml.attributes().value(QLatin1String("protocolInfo")).toString();
                res << info + u' ' + xml.readElementText();
            }
            else if (xml.isStartElement() && xml.qualifiedName() == QLatin1String("sec:CaptionInfoEx")) {
                // The type attribute is looked up by namespace URI, so it is found only if the
                // document binds the prefix to that namespace.
                captionType = xml.attributes().value(QLatin1String("http://www.sec.co.kr/"), QLatin1String("type")).toString();
                caption = xml.readElementText();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Exactly two res entries are expected, the media first and the side-car second.
        QCOMPARE(res, (QStringList{"http-get:*:video/mp2t:* " + url, "http-get:*:text/srt:* " + srt}));
        QCOMPARE(caption, srt);
        QCOMPARE(captionType, QStringLiteral("srt"));
        // Without a side-car, the metadata is as it always was.
        QVERIFY(!Soap::videoMetadata(url, QStringLiteral("Ep 1"), QStringLiteral("video/mp2t")).contains(u"sec:"));
    }
};

KETRA_TEST_MAIN(TestCastPlan, .coreOnly = true)

#include "test_cast_plan.moc"
