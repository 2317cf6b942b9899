/*
 * Tests VideoCardState, the state behind a card for one MediaRecord, over the record shapes it
 * meets: AniList media, Enime releases and airing schedule entries. Rows check the texts and cover
 * the card derives, the build error and stack it reports when a record cannot be shown, and the
 * route argument a tap passes to the player. A card follows the shared record it is given. A
 * shared template checks that both the card and CarouselPageState follow only the record set last
 * and drop one that is destroyed.
 */
#include "core/media_record.h"
#include "pages/carousel_page_state.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "widgets/video_card_state.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// Invalid JSON gives a null document whose object is empty, so a malformed literal yields an empty
// record.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// A state that shows a record follows only the record it holds now, and lets a gone one go.
template<typename State>
void followsOnlyItsCurrentRecord()
{
    // Both records share one minimal shape so either can be shown; what differs is only which one
    // the state holds.
    const char *shape = R"({"title":{"native":"A"},"coverImage":{"large":"x"}})";
    const MediaRecordPtr first = MediaRecord::create(parse(shape));
    MediaRecordPtr second = MediaRecord::create(parse(shape));
    State state;
    state.setRecord(first.data());
    // Switching to second must disconnect first: from here on, only changes to second may emit
    // contentChanged.
    state.setRecord(second.data());
    QSignalSpy content(&state, &State::contentChanged);
    first->set(QStringLiteral("bannerImage"), QStringLiteral("b"));
    QCOMPARE(content.count(), 0);
    second->set(QStringLiteral("bannerImage"), QStringLiteral("b"));
    QCOMPARE(content.count(), 1);

    QSignalSpy records(&state, &State::recordChanged);
    state.setRecord(second.data());
    QCOMPARE(records.count(), 0);  // the same record again changes nothing
    // second was the only pointer owning its record. Flushing deferred deletions then lets the
    // record be destroyed, and the state must clear its record rather than keep a dangling one.
    second.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(state.record(), nullptr);
}
}

class TestVideoCard : public QObject
{
    Q_OBJECT

private slots:
    // What the card shows of records of each shape (local zone UTC+8 for the airing line).
    void cardTexts_data()
    {
        // The score is averageScore divided by ten with a star, so 85 gives 8.5⭐, and it is empty
        // when the score is null. The title takes native over english, falls back to romaji, and
        // without any title shows the placeholder. An Enime release shows its own image before the
        // anime's coverImage. Its released line shows a trailing-Z time such as 04:07 as written,
        // unshifted by UTC+8, while airingAt seconds are shown in local time.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("airing");
        QTest::addColumn<QString>("released");
        QTest::addColumn<QString>("episode");
        QTest::newRow("AniList media")
            << QByteArray(R"({"title":{"native":"N","english":"E"},"coverImage":{"large":"https:c/l.jpg"},"averageScore":85})")
            << "N" << "https:c/l.jpg" << "8.5⭐" << "" << "" << "";
        QTest::newRow("AniList media without score")
            << QByteArray(R"({"title":{"romaji":"R"},"coverImage":{"large":"https:c/l.jpg"},"averageScore":null})")
            << "R" << "https:c/l.jpg" << "" << "" << "" << "";
        QTest::newRow("Enime release")
            << QByteArray(R"({"title":"Ep title","image":"https:c/e.jpg","airedAt":"2023-03-05T04:07:00Z","number":12,"anime":{"coverImage":"https:c/a.jpg"}})")
            << "Ep title" << "https:c/e.jpg" << "" << "" << "03/05 (Sun) 04:07" << "EP12";
        QTest::newRow("Enime release without its own picture")
            << QByteArray(R"({"airedAt":"2024-01-01T09:30:00","number":3,"anime":{"coverImage":"https:c/a.jpg"}})")
            << "  👾  " << "https:c/a.jpg" << "" << "" << "01/01 (Mon) 09:30" << "EP3";
        QTest::newRow("airing schedule entry")
            << QByteArray(R"({"airingAt":1700000000,"episode":3,"title":{"native":"S"},"coverImage":{"large":"https:c/s.jpg"},"media":{"id":9}})")
            << "S" << "https:c/s.jpg" << "" << "EP3 - 06:13" << "" << "";
        QTest::newRow("airing at local 00:05")
            << QByteArray(R"({"airingAt":1704038700,"episode":1,"coverImage":{"large":"https:c/s.jpg"},"media":{}})")
            << "  👾  " << "https:c/s.jpg" << "" << "EP1 - 00:05" << "" << "";
    }

    void cardTexts()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, cover);
        QFETCH(QString, score);
        QFETCH(QString, airing);
        QFETCH(QString, released);
        QFETCH(QString, episode);
        // The zone is set through TZ and tzset so local-time conversion sees UTC+8; both are
        // undone at the end.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        const MediaRecordPtr shared = MediaRecord::create(QJsonDocument::fromJson(record).object());
        VideoCardState card;
        card.setRecord(shared.data());
        // An empty build error is the precondition for the text checks that follow.
        QCOMPARE(card.buildError(), QString());
        QCOMPARE(card.title(), title);
        QCOMPARE(card.cover(), cover);
        QCOMPARE(card.scoreText(), score);
        QCOMPARE(card.airingText(), airing);
        QCOMPARE(card.releasedText(), released);
        QCOMPARE(card.releasedEpisode(), episode);
        qunsetenv("TZ");
        tzset();
    }

    // Records a card cannot be built from: the build-failure view takes that card's place.
    void cardsThatCannotBeBuilt_data()
    {
        // Each error is matched as a substring: a missing cover, a non-numeric airingAt, or an
        // airedAt that parses as no date. A failing card must also carry a non-empty build stack
        // for the failure view.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("error");
        QTest::newRow("no cover address") << QByteArray(R"({"title":"T"})") << "no cover address";
        QTest::newRow("Enime record without any picture") << QByteArray(R"({"anime":{}})") << "no cover address";
        QTest::newRow("airingAt as text") << QByteArray(R"({"airingAt":"soon","coverImage":{"large":"x"}})") << "airingAt";
        QTest::newRow("airedAt that is no date") << QByteArray(R"({"airedAt":"someday","image":"x","anime":{}})") << "Invalid date format";
    }

    void cardsThatCannotBeBuilt()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, error);
        const MediaRecordPtr shared = MediaRecord::create(QJsonDocument::fromJson(record).object());
        VideoCardState card;
        card.setRecord(shared.data());
        QVERIFY2(card.buildError().contains(error), qPrintable(card.buildError()));
        QVERIFY(!card.buildStack().isEmpty());
    }

    // A tap opens the player with the record itself, or with the "media" of a schedule entry.
    void routeArgument()
    {
        const MediaRecordPtr media = MediaRecord::create(parse(R"({"id":1,"coverImage":{"large":"x"}})"));
        VideoCardState card;
        card.setRecord(media.data());
        // A plain media record is passed as itself.
        QCOMPARE(card.routeArgument().record, media.data());

        const MediaRecordPtr entry = MediaRecord::create(parse(R"({"airingAt":1,"episode":2,"coverImage":{"large":"x"},"media":{"id":7}})"));
        card.setRecord(entry.data());
        // A record with airingAt is a schedule entry, so the route carries a MediaRecord made from
        // its media object instead; the id 7 comes from that object.
        auto *scheduled = qobject_cast<MediaRecord *>(card.routeArgument().record);
        QVERIFY(scheduled);
        QCOMPARE(scheduled->value(QStringLiteral("id")).toInt(), 7);
        QCOMPARE(card.routeArgument().pos, 0);

        // A null airingAt does not count as a schedule entry, so the record itself is routed.
        const MediaRecordPtr nullAiring = MediaRecord::create(parse(R"({"airingAt":null,"coverImage":{"large":"x"},"media":{"id":7}})"));
        card.setRecord(nullAiring.data());
        QCOMPARE(card.routeArgument().record, nullAiring.data());
        QCOMPARE(card.routeArgument().pos, 0);
    }

    // A latest release opens the player at its own episode; every other card keeps its start.
    void latestReleaseStartsAtItsEpisode_data()
    {
        // Only a record with airedAt is a release. Its number, given as an integer or as text,
        // becomes pos, except that episode 1 gives 0. A record without airedAt keeps 0 whatever
        // its number.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("pos");
        QTest::newRow("EP 31") << QByteArray(R"({"number":31,"airedAt":"2024-01-01T00:00:00Z","image":"x","anime":{}})") << 31;
        QTest::newRow("EP 12 as text") << QByteArray(R"({"number":"12","airedAt":"2024-01-01T00:00:00Z","image":"x","anime":{}})") << 12;
        // "pos" 1 would ask the history; the lowest episode is episode 1 already.
        QTest::newRow("EP 1") << QByteArray(R"({"number":1,"airedAt":"2024-01-01T00:00:00Z","image":"x","anime":{}})") << 0;
        QTest::newRow("a title, not a release") << QByteArray(R"({"number":31,"coverImage":{"large":"x"}})") << 0;
    }

    void latestReleaseStartsAtItsEpisode()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, pos);
        const MediaRecordPtr shared = MediaRecord::create(parse(record.constData()));
        VideoCardState card;
        card.setRecord(shared.data());
        QCOMPARE(card.routeArgument().pos, pos);
        QCOMPARE(card.routeArgument().record, shared.data());
    }

    // The card follows its shared record: a key the player writes shows at once.
    void followsTheSharedRecord()
    {
        const MediaRecordPtr record = MediaRecord::create(parse(R"({"title":"Old","coverImage":{"large":"x"}})"));
        VideoCardState card;
        card.setRecord(record.data());
        // Writing keys on the shared record updates the card's derived texts without a new
        // setRecord call; 91 shows as 9.1⭐.
        record->set(QStringLiteral("title"), QStringLiteral("New"));
        record->set(QStringLiteral("averageScore"), 91);
        QCOMPARE(card.title(), QStringLiteral("New"));
        QCOMPARE(card.scoreText(), QStringLiteral("9.1⭐"));
    }

    void cardAndCarouselFollowOnlyTheirCurrentRecord()
    {
        // Runs the same checks on both states, which must each provide setRecord, record,
        // contentChanged and recordChanged.
        followsOnlyItsCurrentRecord<VideoCardState>();
        followsOnlyItsCurrentRecord<CarouselPageState>();
    }
};

KETRA_TEST_MAIN(TestVideoCard)

#include "test_video_card.moc"
