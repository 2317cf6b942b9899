/*
 * Checks how skip intervals are found and ranked. Chapter titles are matched against words for
 * each SkipKind, either built in or taken from AppConfig, and chapterIntervals turns chapter marks
 * and a duration into intervals. SkipSources makes service times trusted only near their measured
 * length and combines chapters, service times and user marks by precedence. A real MpvPlayer reads
 * the chapters of a demo file. The rows helper flattens intervals into strings so whole lists
 * compare in one QCOMPARE.
 */
#include "core/app_config.h"
#include "playback/mpv_player.h"
#include "playback/skip_chapters.h"
#include "playback/skip_sources.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// Registers SkipKind with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(SkipKind)

namespace {
using Kind = std::optional<SkipKind>;

// trusted defaults to true, so only the rows about service times that may be off pass false.
SkipInterval interval(SkipKind kind, SkipOrigin origin, double start, double end, bool trusted = true)
{
    return {kind, origin, start, end, trusted};
}

/// "kind start-end origin[?]" of each interval, `?` marking an untrusted one.
QStringList rows(const QList<SkipInterval> &intervals)
{
    // QString::arg on a double drops trailing zeros, so an untrusted service opening from 80.0 to
    // 170.0 becomes "opening 80-170 service?".
    QStringList out;
    for (const SkipInterval &i : intervals) {
        // Any origin other than Chapters and Service prints as "mark".
        const char *origin = i.origin == SkipOrigin::Chapters ? "chapters" : i.origin == SkipOrigin::Service ? "service" : "mark";
        out.append(QStringLiteral("%1 %2-%3 %4%5").arg(skipKindName(i.kind)).arg(i.start).arg(i.end).arg(QLatin1String(origin),
                                                                                                       i.trusted ? QString() : QStringLiteral("?")));
    }
    return out;
}
}

class TestSkipIntervals : public QObject
{
    Q_OBJECT

private slots:
    void chapterTitlesNameTheirKind_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind"); // -1: none
        const auto row = [](const char *name, const QString &title, int kind) { QTest::newRow(name) << title << kind; };
        const int op = int(SkipKind::Opening), ed = int(SkipKind::Ending), recap = int(SkipKind::Recap), preview = int(SkipKind::Preview);
        // These rows expect matching to ignore case, allow a trailing number or an NC prefix,
        // accept full-width forms and several languages, and a title starting with the kind word;
        // the rows giving -1 expect ED or OP inside longer words such as Edited or Operation not
        // to count.
        row("OP", QStringLiteral("OP"), op);
        row("numbered OP", QStringLiteral("OP2"), op);
        row("lower case", QStringLiteral("opening"), op);
        row("creditless", QStringLiteral("NCOP"), op);
        row("intro", QStringLiteral("Intro"), op);
        row("full-width", QStringLiteral("ＯＰ"), op);
        row("Japanese opening", QStringLiteral("オープニング"), op);
        row("French opening with accents dropped", QStringLiteral("Generique de debut"), op);
        row("opening named first", QStringLiteral("Opening Credits"), op);
        row("ED", QStringLiteral("ED"), ed);
        row("ending", QStringLiteral("Ending Theme"), ed);
        row("outro", QStringLiteral("Outro"), ed);
        row("credits", QStringLiteral("End Credits"), ed);
        row("German ending", QStringLiteral("Abspann"), ed);
        row("Japanese ending", QStringLiteral("エンディング"), ed);
        row("recap", QStringLiteral("RECAP"), recap);
        row("previously", QStringLiteral("Previously on"), recap);
        row("preview", QStringLiteral("Preview"), preview);
        row("next episode", QStringLiteral("Next Episode"), preview);
        row("Japanese preview", QStringLiteral("次回予告"), preview);
        row("a part", QStringLiteral("Part A"), -1);
        row("episode holds no ED", QStringLiteral("Episode"), -1);
        row("edited is no ED", QStringLiteral("Edited scene"), -1);
        row("operation is no OP", QStringLiteral("Operation"), -1);
        row("a chapter number", QStringLiteral("Chapter 3"), -1);
        row("empty", QString(), -1);
    }

    void chapterTitlesNameTheirKind()
    {
        QFETCH(QString, title);
        QFETCH(int, kind);
        // defaults() uses only the built-in words, whatever AppConfig holds.
        const Kind found = ChapterWords::defaults().kindOf(title);
        // An empty optional maps to -1 so it can compare with the int column.
        QCOMPARE(found ? int(*found) : -1, kind);
    }

    void theSettingReplacesTheWordsOfTheKindsItNames()
    {
        // The setting names only the opening, so the opening words become Vorspann and Титры and
        // plain "Opening" stops matching, while Ending keeps its built-in words; matching ignores
        // case for Cyrillic too.
        const QJsonObject setting{{QStringLiteral("opening"), QJsonArray{QStringLiteral("Vorspann"), QStringLiteral("Титры")}}};
        const ChapterWords words = ChapterWords::fromSetting(setting);
        QCOMPARE(words.kindOf(QStringLiteral("VORSPANN")), Kind(SkipKind::Opening));
        QCOMPARE(words.kindOf(QStringLiteral("титры")), Kind(SkipKind::Opening));
        QCOMPARE(words.kindOf(QStringLiteral("Opening")), Kind());
        QCOMPARE(words.kindOf(QStringLiteral("Ending")), Kind(SkipKind::Ending));

        // configured() follows AppConfig: with skipChapterWords set, "Opening" no longer matches,
        // and after the empty config it matches again, which also leaves the defaults in place for
        // later tests.
        AppConfig::set({{QStringLiteral("skipChapterWords"), setting}});
        QCOMPARE(ChapterWords::configured().kindOf(QStringLiteral("Opening")), Kind());
        AppConfig::set({});
        QCOMPARE(ChapterWords::configured().kindOf(QStringLiteral("Opening")), Kind(SkipKind::Opening));
    }

    void chaptersRunToTheNextOneAndJoinTheirLikes()
    {
        const QList<ChapterMark> chapters{{QStringLiteral("Prologue"), 0},  {QStringLiteral("OP"), 5},      {QStringLiteral("OP (cont.)"), 60},
                                          {QStringLiteral("Part A"), 95},   {QStringLiteral("ED"), 1300},   {QStringLiteral("Preview"), 1390}};
        // OP at 5 runs to the next chapter at 60, and "OP (cont.)" is also an opening, so the two
        // join up to Part A at 95, giving 5-95; Prologue and Part A name no kind, and Preview runs
        // to the duration 1420.
        QCOMPARE(rows(chapterIntervals(chapters, 1420, ChapterWords::defaults())),
                 QStringList({"opening 5-95 chapters", "ending 1300-1390 chapters", "preview 1390-1420 chapters"}));
        // The last chapter waits for the duration.
        QCOMPARE(rows(chapterIntervals(chapters, 0, ChapterWords::defaults())),
                 QStringList({"opening 5-95 chapters", "ending 1300-1390 chapters"}));
    }

    void theServiceIsTrustedOnlyWithinFiveSecondsOfTheLength_data()
    {
        QTest::addColumn<double>("measuredOn");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("trusted");
        // The rows put the edge at 5 seconds either way: 1425.0 against 1420 is trusted, 1425.1 is
        // not, and a zero length or a zero duration is never trusted.
        QTest::newRow("same length") << 1420.0 << 1420.0 << true;
        QTest::newRow("4.9 s shorter") << 1420.0 << 1415.1 << true;
        QTest::newRow("5 s longer") << 1420.0 << 1425.0 << true;
        QTest::newRow("5.1 s longer") << 1420.0 << 1425.1 << false;
        QTest::newRow("another cut") << 1440.0 << 1420.0 << false;
        QTest::newRow("length not said") << 0.0 << 1420.0 << false;
        QTest::newRow("duration not known yet") << 1420.0 << 0.0 << false;
    }

    void theServiceIsTrustedOnlyWithinFiveSecondsOfTheLength()
    {
        QFETCH(double, measuredOn);
        QFETCH(double, duration);
        QFETCH(bool, trusted);
        // A single service entry: an opening from 80 to 170, measured on an episode of measuredOn
        // seconds.
        const QList<SkipInterval> intervals = SkipSources::fromService({{SkipKind::Opening, 80, 170, measuredOn}}, duration);
        QCOMPARE(intervals.size(), 1);
        QCOMPARE(intervals.first().trusted, trusted);
        // The label of an untrusted interval adds "(may be off)".
        QCOMPARE(intervals.first().label(), trusted ? QStringLiteral("Skip opening") : QStringLiteral("Skip opening (may be off)"));
    }

    void sourcesCountInTheirOrder_data()
    {
        QTest::addColumn<QList<SkipInterval>>("chapters");
        QTest::addColumn<QList<SkipInterval>>("service");
        QTest::addColumn<QList<SkipInterval>>("marks");
        QTest::addColumn<QStringList>("expected");
        const auto op = SkipKind::Opening;
        const auto ed = SkipKind::Ending;
        const auto C = SkipOrigin::Chapters, S = SkipOrigin::Service, M = SkipOrigin::UserMark;
        // Precedence per kind is chapters, then service, then marks; an untrusted service time
        // gives way to a mark of the same kind and shows only when nothing else covers that kind;
        // the "marks alone" row expects results sorted by start even when given the other way
        // round.
        QTest::newRow("chapters over the service and marks")
            << QList{interval(op, C, 0, 90)} << QList{interval(op, S, 2, 92)} << QList{interval(op, M, 1, 91)}
            << QStringList{"opening 0-90 chapters"};
        QTest::newRow("the service fills what chapters leave out")
            << QList{interval(op, C, 0, 90)} << QList{interval(op, S, 2, 92), interval(ed, S, 1300, 1390)} << QList<SkipInterval>()
            << QStringList{"opening 0-90 chapters", "ending 1300-1390 service"};
        QTest::newRow("the service over marks")
            << QList<SkipInterval>() << QList{interval(ed, S, 1300, 1390)} << QList{interval(ed, M, 1310, 1380)}
            << QStringList{"ending 1300-1390 service"};
        QTest::newRow("a mark takes the place of a service time that may be off")
            << QList<SkipInterval>() << QList{interval(op, S, 80, 170, false)} << QList{interval(op, M, 60, 150)}
            << QStringList{"opening 60-150 mark"};
        QTest::newRow("a service time that may be off is shown where nothing else is")
            << QList<SkipInterval>() << QList{interval(op, S, 80, 170, false)} << QList{interval(ed, M, 1300, 1390)}
            << QStringList{"opening 80-170 service?", "ending 1300-1390 mark"};
        QTest::newRow("marks alone")
            << QList<SkipInterval>() << QList<SkipInterval>() << QList{interval(ed, M, 1300, 1390), interval(op, M, 10, 100)}
            << QStringList{"opening 10-100 mark", "ending 1300-1390 mark"};
    }

    void sourcesCountInTheirOrder()
    {
        QFETCH(QList<SkipInterval>, chapters);
        QFETCH(QList<SkipInterval>, service);
        QFETCH(QList<SkipInterval>, marks);
        QFETCH(QStringList, expected);
        QCOMPARE(rows(SkipSources::combine(chapters, service, marks)), expected);
    }

    void libmpvReportsTheChaptersOfTheDemoEpisode()
    {
        // The Null output lets libmpv load and read the file without showing anything.
        MpvPlayer player(MpvPlayer::Output::Null);
        player.loadFile(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/media/chapters.mkv"));
        // libmpv reports chapters and duration some time after loading, so this waits up to 20
        // seconds for all six chapters and a known duration.
        QVERIFY(TestEnv::waitFor([&] { return player.chapters().size() == 6 && player.duration() > 0; }, 20000));
        QCOMPARE(player.chapters().at(1), (ChapterMark{QStringLiteral("Opening"), 3.0}));
        // The last chapter runs to the player's duration, formatted the same way rows formats it.
        QCOMPARE(rows(chapterIntervals(player.chapters(), player.duration(), ChapterWords::defaults())),
                 QStringList({"recap 0-3 chapters", "opening 3-10 chapters", "ending 21-27 chapters",
                              QStringLiteral("preview 27-%1 chapters").arg(player.duration())}));
    }
};

KETRA_TEST_MAIN(TestSkipIntervals)

#include "test_skip_intervals.moc"
