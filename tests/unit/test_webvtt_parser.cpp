/*
 * Tests the WebVTT parser and the CueTrack built on its cues. parseWebVtt turns a whole file into
 * a WebVttFile, and its valid flag, numbered cues, style sheets and regions are compared row by
 * row. parseWebVttTimestamp and webVttPlainText are tested alone, on single timestamps and single
 * cue texts. CueTrack takes the parsed cues and answers, for a time in milliseconds, the plain
 * text of every cue due at that time.
 */
#include "playback/cue_track.h"
#include "playback/webvtt_parser.h"

#include "support/test_main.h"

#include <QCoreApplication>
#include <QTest>

namespace {
// One cue as "id|start|end|settings|text", so a table row states a whole file's outcome.
QStringList describe(const QList<WebVttCue> &cues)
{
    QStringList out;
    for (const WebVttCue &cue : cues) {
        // Fields are joined with bars in the order id, start, end, settings, text. A cue without
        // an id or settings leaves that field empty, which is why kCueOut starts with a bar.
        out.append(QStringLiteral("%1|%2|%3|%4|%5").arg(cue.id).arg(cue.startMs).arg(cue.endMs).arg(cue.settings, cue.text));
    }
    return out;
}

// The cue most rows append after their header runs from one second to 2.5 s with no id and no
// settings; kCueOut is what describe makes of it.
const QString kCue = QStringLiteral("00:01.000 --> 00:02.500\nHello");
const QString kCueOut = QStringLiteral("|1000|2500||Hello");
}

class TestWebVttParser : public QObject
{
    Q_OBJECT

private slots:
    void parsesFiles_data()
    {
        // An invalid file reports valid as false with no cues. A valid file may still yield no
        // cues, as the signature alone does.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("cues");

        // Signature line.
        QTest::newRow("minimal") << QStringLiteral("WEBVTT\n\n") + kCue << true << QStringList{kCueOut};
        QTest::newRow("signature alone") << QStringLiteral("WEBVTT") << true << QStringList{};
        QTest::newRow("signature with a title") << QStringLiteral("WEBVTT - Episode 1\n\n") + kCue << true << QStringList{kCueOut};
        QTest::newRow("signature with a tab") << QStringLiteral("WEBVTT\tx\n\n") + kCue << true << QStringList{kCueOut};
        QTest::newRow("header lines") << QStringLiteral("WEBVTT\nKind: captions\nLanguage: en\n\n") + kCue << true
                                      << QStringList{kCueOut};
        QTest::newRow("cue right after the signature") << QStringLiteral("WEBVTT\n") + kCue << true << QStringList{kCueOut};
        QTest::newRow("header line then cue without blank line")
            << QStringLiteral("WEBVTT\nKind: captions\n") + kCue << true << QStringList{kCueOut};
        // The signature must be exactly WEBVTT at the start, after an optional byte order mark. It
        // may be followed only by the end of input, a blank, a tab or a line end. Glued text,
        // lower case, a leading blank or a cut-off word make the file invalid.
        QTest::newRow("bad signature: glued text") << QStringLiteral("WEBVTTX\n\n") + kCue << false << QStringList{};
        QTest::newRow("bad signature: lower case") << QStringLiteral("webvtt\n\n") + kCue << false << QStringList{};
        QTest::newRow("bad signature: leading blank") << QStringLiteral(" WEBVTT\n\n") + kCue << false << QStringList{};
        QTest::newRow("bad signature: too short") << QStringLiteral("WEBV") << false << QStringList{};
        QTest::newRow("empty") << QString() << false << QStringList{};
        QTest::newRow("byte order mark") << QStringLiteral("\uFEFFWEBVTT\n\n") + kCue << true << QStringList{kCueOut};

        // Line ends.
        QTest::newRow("CRLF") << QStringLiteral("WEBVTT\r\n\r\n1\r\n00:01.000 --> 00:02.500\r\nHello\r\nthere\r\n") << true
                              << QStringList{QStringLiteral("1|1000|2500||Hello\nthere")};
        // A lone CR ends a line too, like the CRLF in the row above, whose cue text comes back
        // joined by a plain newline.
        QTest::newRow("CR alone") << QStringLiteral("WEBVTT\r\r00:01.000 --> 00:02.500\rHello") << true << QStringList{kCueOut};

        // Timestamps.
        QTest::newRow("hours") << QStringLiteral("WEBVTT\n\n01:02:03.004 --> 10:00:00.000\nx") << true
                               << QStringList{QStringLiteral("|3723004|36000000||x")};
        // The hours form is read as h × 3600000 + m × 60000 + s × 1000 + ms, so 01:02:03.004 in
        // the row above gives 3723004. The hours may be a single digit.
        QTest::newRow("one-digit hours") << QStringLiteral("WEBVTT\n\n1:00:00.000 --> 1:00:01.000\nx") << true
                                         << QStringList{QStringLiteral("|3600000|3601000||x")};
        QTest::newRow("no blanks around the arrow") << QStringLiteral("WEBVTT\n\n00:01.000-->00:02.500\nHello") << true
                                                    << QStringList{kCueOut};
        // A bad timing line loses its cue but leaves the file valid. Milliseconds need exactly
        // three digits after a dot, and seconds, and minutes when hours are present, must not
        // exceed 59.
        QTest::newRow("two-digit milliseconds are refused") << QStringLiteral("WEBVTT\n\n00:01.00 --> 00:02.500\nx") << true
                                                            << QStringList{};
        QTest::newRow("comma instead of dot is refused") << QStringLiteral("WEBVTT\n\n00:01,000 --> 00:02,500\nx") << true
                                                         << QStringList{};
        QTest::newRow("seconds over 59 are refused") << QStringLiteral("WEBVTT\n\n00:60.000 --> 01:02.000\nx") << true
                                                     << QStringList{};
        QTest::newRow("minutes over 59 with hours are refused")
            << QStringLiteral("WEBVTT\n\n01:60:00.000 --> 02:00:00.000\nx") << true << QStringList{};
        // Without hours the first part is minutes and must have two digits. Three digits would
        // have to be hours, so 100:00.000 is refused.
        QTest::newRow("three-digit first part means hours") << QStringLiteral("WEBVTT\n\n100:00.000 --> 100:01.000\nx") << true
                                                            << QStringList{};
        // Start and end are not checked against each other.
        QTest::newRow("end before start is kept as written")
            << QStringLiteral("WEBVTT\n\n00:05.000 --> 00:01.000\nx") << true << QStringList{QStringLiteral("|5000|1000||x")};

        // Cue blocks.
        QTest::newRow("cue ids and multi-line text")
            << QStringLiteral("WEBVTT\n\nintro\n00:01.000 --> 00:02.000\nline one\nline two\n\n2\n00:03.000 --> 00:04.000\nthree")
            << true << QStringList{QStringLiteral("intro|1000|2000||line one\nline two"), QStringLiteral("2|3000|4000||three")};
        // Everything after the end timestamp becomes settings, kept as one string.
        QTest::newRow("settings after the timings")
            << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.500 align:start line:0% position:10%\nHello") << true
            << QStringList{QStringLiteral("|1000|2500|align:start line:0% position:10%|Hello")};
        // A cue with no text lines still counts, with empty text.
        QTest::newRow("cue without text") << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.500\n\n") << true
                                          << QStringList{QStringLiteral("|1000|2500||")};
        // A line holding --> ends the current cue's text and is taken as the next cue's timings.
        QTest::newRow("an arrow line inside a cue starts the next cue")
            << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\none\n00:03.000 --> 00:04.000\ntwo") << true
            << QStringList{QStringLiteral("|1000|2000||one"), QStringLiteral("|3000|4000||two")};
        QTest::newRow("many blank lines between cues")
            << QStringLiteral("WEBVTT\n\n\n\n00:01.000 --> 00:02.000\none\n\n\n\n00:03.000 --> 00:04.000\ntwo\n\n\n") << true
            << QStringList{QStringLiteral("|1000|2000||one"), QStringLiteral("|3000|4000||two")};
        // A blank line closes a cue, and a block of lines without any timing line is dropped.
        QTest::newRow("text after a blank line is not part of the cue")
            << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.000\none\n\nstray text\n\n00:03.000 --> 00:04.000\ntwo") << true
            << QStringList{QStringLiteral("|1000|2000||one"), QStringLiteral("|3000|4000||two")};
        // Timings that fail to parse drop their whole block, text included, up to the next blank
        // line; the cue after it still gets index 1.
        QTest::newRow("bad timing drops that block only")
            << QStringLiteral("WEBVTT\n\n00:01.000 --> soon\nlost\n\n00:03.000 --> 00:04.000\nkept") << true
            << QStringList{QStringLiteral("|3000|4000||kept")};
        // An arrow in the first line makes that line the timing line, not an id. It fails to
        // parse, and the next line, itself a timing line, starts a new cue.
        QTest::newRow("an id holding an arrow is read as timings and the next line starts over")
            << QStringLiteral("WEBVTT\n\na-->b\n00:03.000 --> 00:04.000\nkept") << true
            << QStringList{QStringLiteral("|3000|4000||kept")};
        // A NUL character in the text is replaced with U+FFFD.
        QTest::newRow("NUL becomes U+FFFD") << QStringLiteral("WEBVTT\n\n00:01.000 --> 00:02.500\nA") + QChar(0) + u'B' << true
                                            << QStringList{QStringLiteral("|1000|2500||A\uFFFDB")};

        // Comment, style and region blocks.
        QTest::newRow("NOTE blocks are skipped")
            << QStringLiteral("WEBVTT\n\nNOTE written by hand\nover two lines\n\n") + kCue + QStringLiteral("\n\nNOTE end") << true
            << QStringList{kCueOut};
        // A NOTE block is a comment only when its next line is not a timing line; otherwise NOTE
        // is read as the cue's id.
        QTest::newRow("NOTE followed by timings on the next line is a cue named NOTE")
            << QStringLiteral("WEBVTT\n\nNOTE\n00:01.000 --> 00:02.500\nHello") << true
            << QStringList{QStringLiteral("NOTE|1000|2500||Hello")};
        // STYLE and REGION blocks are neither cues nor cue text; the next test checks where their
        // contents go.
        QTest::newRow("STYLE and REGION blocks are not cues")
            << QStringLiteral("WEBVTT\n\nSTYLE\n::cue { color: red }\n\nREGION\nid:top width:40%\n\n") + kCue << true
            << QStringList{kCueOut};
    }

    void parsesFiles()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(QStringList, cues);
        const WebVttFile file = parseWebVtt(input);
        QCOMPARE(file.valid, valid);
        QCOMPARE(describe(file.cues), cues);
        // Indexes run 1, 2, 3 over the kept cues, so a dropped block leaves no gap.
        for (qsizetype i = 0; i < file.cues.size(); ++i)
            QCOMPARE(file.cues.at(i).index, int(i) + 1);
    }

    void collectsStyleAndRegionBlocksBeforeTheFirstCue_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("styles");
        QTest::addColumn<QStringList>("regions");
        QTest::addColumn<int>("cueCount");

        // Style and region blocks count only between the header and the first cue. The keyword
        // must stand alone on its line, with trailing blanks allowed, and the lines after it
        // become one entry. A STYLE line inside the header, after a cue, or as part of a longer
        // word such as STYLES is not collected.
        QTest::newRow("style and region before cues")
            << QStringLiteral("WEBVTT\n\nSTYLE\n::cue { color: red }\n\nREGION\nid:top width:40%\n\n") + kCue
            << QStringList{QStringLiteral("::cue { color: red }")} << QStringList{QStringLiteral("id:top width:40%")} << 1;
        QTest::newRow("keyword followed by blanks") << QStringLiteral("WEBVTT\n\nSTYLE   \n::cue {}\n\n") + kCue
                                                    << QStringList{QStringLiteral("::cue {}")} << QStringList{} << 1;
        QTest::newRow("style after a cue is ignored")
            << QStringLiteral("WEBVTT\n\n") + kCue + QStringLiteral("\n\nSTYLE\n::cue { color: red }") << QStringList{}
            << QStringList{} << 1;
        QTest::newRow("a word that only starts with STYLE is no style block")
            << QStringLiteral("WEBVTT\n\nSTYLES\n::cue {}\n\n") + kCue << QStringList{} << QStringList{} << 1;
        QTest::newRow("style in the header block is ignored")
            << QStringLiteral("WEBVTT\nSTYLE\n::cue {}\n\n") + kCue << QStringList{} << QStringList{} << 1;
    }

    void collectsStyleAndRegionBlocksBeforeTheFirstCue()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, styles);
        QFETCH(QStringList, regions);
        QFETCH(int, cueCount);
        const WebVttFile file = parseWebVtt(input);
        QCOMPARE(file.styleSheets, styles);
        QCOMPARE(file.regions, regions);
        QCOMPARE(file.cues.size(), cueCount);
    }

    // Returns milliseconds, or -1 for any malformed text. The hour digits are not limited, so 123
    // hours gives 442800000, but a value too large to hold is refused rather than wrapped.
    void parsesTimestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("mm:ss.ttt") << QStringLiteral("01:02.003") << qint64(62003);
        QTest::newRow("hh:mm:ss.ttt") << QStringLiteral("01:00:00.001") << qint64(3600001);
        QTest::newRow("many hour digits") << QStringLiteral("123:00:00.000") << qint64(123LL * 3600000);
        QTest::newRow("trailing text") << QStringLiteral("01:02.003x") << qint64(-1);
        QTest::newRow("missing fraction") << QStringLiteral("01:02") << qint64(-1);
        QTest::newRow("one-digit minutes") << QStringLiteral("1:02.003") << qint64(-1);
        QTest::newRow("huge hours do not overflow") << QStringLiteral("99999999999999999999:00:00.000") << qint64(-1);
    }

    void parsesTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        QCOMPARE(parseWebVttTimestamp(text), ms);
    }

    void plainTextDropsMarkupAndDecodesReferences_data()
    {
        QTest::addColumn<QString>("cue");
        QTest::addColumn<QString>("plain");
        // Tags of every kind, including voice, class and timestamp tags, are removed together with
        // their attributes, while line breaks stay. Among references, &amp;, &lt;, &gt; and
        // decimal or hex numeric ones are decoded. An unknown name or a lone & stays as text, and
        // an opening < with no closing > drops the rest of the cue.
        QTest::newRow("bold and italic") << QStringLiteral("<b>bold</b> and <i>it</i>") << QStringLiteral("bold and it");
        QTest::newRow("voice and class") << QStringLiteral("<v Roger Bingham>Hi <c.loud>there</c>")
                                         << QStringLiteral("Hi there");
        QTest::newRow("karaoke timestamps") << QStringLiteral("one <00:00:01.000>two") << QStringLiteral("one two");
        QTest::newRow("named references") << QStringLiteral("a &amp; b &lt;3 &gt;") << QStringLiteral("a & b <3 >");
        QTest::newRow("numeric references") << QStringLiteral("&#65;&#x42;") << QStringLiteral("AB");
        QTest::newRow("unknown reference stays") << QStringLiteral("a &nope; b") << QStringLiteral("a &nope; b");
        QTest::newRow("lone ampersand stays") << QStringLiteral("fish & chips") << QStringLiteral("fish & chips");
        QTest::newRow("unclosed tag drops the rest") << QStringLiteral("see <b") << QStringLiteral("see ");
        QTest::newRow("lines kept") << QStringLiteral("one\n<i>two</i>") << QStringLiteral("one\ntwo");
    }

    void plainTextDropsMarkupAndDecodesReferences()
    {
        QFETCH(QString, cue);
        QFETCH(QString, plain);
        QCOMPARE(webVttPlainText(cue), plain);
    }

    void cueTrackAnswersTheCuesDue_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // The cues are one at 1000 to 2000 ms, two at 1500 to 3000 ms and three at 4000 to 5000
        // ms. A cue is due from its start up to but not including its end. Several due cues are
        // joined by newlines in start order, no due cue gives an empty string, and the text comes
        // back without markup.
        QTest::newRow("before the first") << qint64(0) << QString();
        QTest::newRow("start is inclusive") << qint64(1000) << QStringLiteral("one");
        QTest::newRow("overlap shows both in start order") << qint64(1500) << QStringLiteral("one\ntwo");
        QTest::newRow("end is exclusive") << qint64(2000) << QStringLiteral("two");
        QTest::newRow("gap") << qint64(3500) << QString();
        QTest::newRow("markup removed") << qint64(4000) << QStringLiteral("three & four");
    }

    void cueTrackAnswersTheCuesDue()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        // Written out of order on purpose: the track orders by start.
        const CueTrack track(parseWebVtt(QStringLiteral("WEBVTT\n\n00:04.000 --> 00:05.000\n<b>three</b> &amp; four\n\n"
                                                        "00:01.000 --> 00:02.000\none\n\n"
                                                        "00:01.500 --> 00:03.000\ntwo"))
                                 .cues);
        QCOMPARE(track.textAt(ms), text);
    }
};

KETRA_TEST_MAIN(TestWebVttParser, .coreOnly = true)

#include "test_webvtt_parser.moc"
