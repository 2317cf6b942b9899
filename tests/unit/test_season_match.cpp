/*
 * Tests, offline, how a parsed series is matched to a catalogue entry. Each round, decideSeries
 * either returns a match or names one media id it needs, and the local decide helper supplies that
 * id from a fixed four-entry catalogue before the next round. The recorded fetches show which
 * relations were followed. placeOf then maps an episode number onto the match's chain of entries,
 * while shorterTitles and formatHint produce the title forms and format words the matching uses.
 * Each row fixes the chosen id, the chain, the fetched ids and the exact reason text.
 */
#include "library/media_place.h"
#include "library/season_walk.h"
#include "library/title_match.h"

#include <QJsonArray>
#include <QTest>

// The rules that take a parsed series to its season's catalogue entry, without the network:
// candidates and relations are small invented Media objects.

namespace {
// Builds one relation edge in the catalogue's shape: a relationType and a node with id, format and
// episode count.
QJsonObject edge(const char *type, int id, const char *format, int episodes)
{
    return {{"relationType", type}, {"node", QJsonObject{{"id", id}, {"format", format}, {"episodes", episodes}}}};
}

// Builds a Media object with its romaji title, format, season year, episode count, and relation
// edges nested under relations.edges.
QJsonObject media(int id, const QString &romaji, const char *format, int year, int episodes, QJsonArray edges = {})
{
    return {{"id", id},
            {"title", QJsonObject{{"romaji", romaji}}},
            {"format", format},
            {"seasonYear", year},
            {"episodes", episodes},
            {"relations", QJsonObject{{"edges", edges}}}};
}

// Glass Harbor: three TV seasons of 12, 13 and 12 episodes and a film in 2021.
const QJsonObject kFirst = media(501, "Glass Harbor", "TV", 2019, 12,
                                 {edge("SEQUEL", 502, "TV", 13), edge("SIDE_STORY", 509, "MOVIE", 1)});
// SEQUEL edges link 501 to 502 and 502 to 503, and PREQUEL edges link back, so any season can be
// reached from any other.
const QJsonObject kSecond = media(502, "Glass Harbor 2nd Season", "TV", 2020, 13,
                                  {edge("PREQUEL", 501, "TV", 12), edge("SEQUEL", 503, "TV", 12)});
const QJsonObject kThird = media(503, "Glass Harbor Season 3", "TV", 2022, 12, {edge("PREQUEL", 502, "TV", 13)});
// The film's year of 2021 and its MOVIE format are what the year and film-word rows pick it by.
const QJsonObject kFilm = media(509, "Glass Harbor", "MOVIE", 2021, 1, {edge("PARENT", 501, "TV", 12)});

// Decides a series, fetching from `catalogue` whatever it asks for, as the matcher's rounds do.
SeriesMatch decide(const SeriesQuery &series, const QJsonArray &candidates, QList<int> *fetched = nullptr)
{
    // The catalogue holds 503, which no candidate list contains, so reaching it always takes a
    // fetch.
    const KnownMedia catalogue{{501, kFirst}, {502, kSecond}, {503, kThird}, {509, kFilm}};
    // Only the candidates are known at the start; any other entry must be asked for in a round.
    KnownMedia known;
    for (const QJsonValue &candidate : candidates)
        known.insert(candidate["id"].toInt(), candidate.toObject());
    // Ten rounds bound the loop; a decision still unresolved after that yields a default
    // SeriesMatch.
    for (int round = 0; round < 10; ++round) {
        const SeasonStep step = decideSeries(series, series.title, candidates, known);
        if (step.match)
            return *step.match;
        if (fetched)
            fetched->append(step.needs);
        // The id is recorded before it is inserted, so the fetched list keeps the order in which
        // ids were asked for.
        known.insert(step.needs, catalogue.value(step.needs));
    }
    return {};
}
}

Q_DECLARE_METATYPE(SeriesQuery)

class TestSeasonMatch : public QObject
{
    Q_OBJECT

private slots:
    void seasonsFilmsAndNumberingPickTheirEntry_data()
    {
        QTest::addColumn<SeriesQuery>("series");
        QTest::addColumn<QJsonArray>("candidates");
        QTest::addColumn<int>("mediaId");
        QTest::addColumn<QList<int>>("chain");
        QTest::addColumn<QList<int>>("fetched");
        QTest::addColumn<QString>("reason");

        const QJsonArray all{kFirst, kSecond, kFilm};
        QTest::newRow("first season") << SeriesQuery{"k", "Glass Harbor", 0, 0, 10, {}} << all << 501 << QList<int>{501}
                                      << QList<int>{} << "title 'Glass Harbor' \u2192 'Glass Harbor'";
        QTest::newRow("second season by its number") << SeriesQuery{"k", "Glass Harbor", 2, 0, 5, {}} << all << 502
                                                      << QList<int>{502} << QList<int>{}
                                                      << "title 'Glass Harbor' + season 2 \u2192 sequel of 501";
        // The third season is not among the search's answers: it is fetched through the second.
        QTest::newRow("third season through the relations") << SeriesQuery{"k", "Glass Harbor", 3, 0, 2, {}} << all << 503
                                                            << QList<int>{503} << QList<int>{503}
                                                            << "title 'Glass Harbor' + season 3 \u2192 sequel of 502";
        // The search found only the second season: the first is reached by its prequel.
        QTest::newRow("season from a later season's answer") << SeriesQuery{"k", "Glass Harbor", 3, 0, 0, {}}
                                                             << QJsonArray{kSecond} << 503 << QList<int>{503}
                                                             << QList<int>{501, 503}
                                                             << "title 'Glass Harbor' + season 3 \u2192 sequel of 502";
        // Numbering past 12: episodes 13 to 25 fall in 502's 13 episodes and 26 onward in 503.
        // Only 503 is fetched, since 501 and 502 are candidates.
        QTest::newRow("numbering runs into two sequels") << SeriesQuery{"k", "Glass Harbor", 0, 0, 30, {}} << all << 501
                                                         << QList<int>{501, 502, 503} << QList<int>{503}
                                                         << "title 'Glass Harbor' \u2192 'Glass Harbor' + numbering past 12 "
                                                            "\u2192 sequel 502 from episode 13, 503 from episode 26";
        QTest::newRow("film by its year") << SeriesQuery{"k", "Glass Harbor", 0, 2021, 0, {}} << all << 509 << QList<int>{509}
                                          << QList<int>{} << "title 'Glass Harbor' \u2192 MOVIE of 2021";
        QTest::newRow("film by its word") << SeriesQuery{"k", "Glass Harbor", 0, 0, 0, "MOVIE"} << all << 509
                                          << QList<int>{509} << QList<int>{} << "title 'Glass Harbor' \u2192 MOVIE of 2021";
        // The year alone would point to the film, but numbered episodes keep the match on the
        // first TV season.
        QTest::newRow("numbered files are not the film") << SeriesQuery{"k", "Glass Harbor", 0, 2021, 4, {}} << all << 501
                                                         << QList<int>{501} << QList<int>{}
                                                         << "title 'Glass Harbor' \u2192 'Glass Harbor'";
        // A title with no likeness to any candidate scores below the 0.72 threshold, so there is
        // no id and an empty chain.
        QTest::newRow("nothing near") << SeriesQuery{"k", "Zzyzx", 0, 0, 3, {}} << all << 0 << QList<int>{}
                                      << QList<int>{} << "best title 'Glass Harbor' scored 0.00, below 0.72";
        // An empty candidate list gives its own reason, distinct from a low score.
        QTest::newRow("nothing found") << SeriesQuery{"k", "Umbrella Tax", 0, 0, 3, {}} << QJsonArray() << 0 << QList<int>{}
                                       << QList<int>{} << "no catalogue title found for 'Umbrella Tax'";
    }

    void seasonsFilmsAndNumberingPickTheirEntry()
    {
        QFETCH(SeriesQuery, series);
        QFETCH(QJsonArray, candidates);
        QFETCH(int, mediaId);
        QFETCH(QList<int>, chain);
        QFETCH(QList<int>, fetched);
        QFETCH(QString, reason);
        QList<int> asked;
        const SeriesMatch match = decide(series, candidates, &asked);
        QCOMPARE(match.mediaId.value_or(0), mediaId);
        QList<int> links;
        for (const ChainLink &link : match.chain)
            links.append(link.mediaId);
        QCOMPARE(links, chain);
        QCOMPARE(asked, fetched);
        QCOMPARE(match.reason, reason);
        QVERIFY(match.candidates.size() <= 3);
        // The match keeps at most three candidates, and exactly as many as were offered when fewer
        // were.
        QCOMPARE(match.candidates.size(), std::min<qsizetype>(3, candidates.size()));
    }

    void placesFollowTheChain_data()
    {
        QTest::addColumn<double>("episode");
        QTest::addColumn<int>("mediaId");
        QTest::addColumn<double>("inMedia");
        QTest::newRow("inside the first") << 12.0 << 501 << 12.0;
        QTest::newRow("first of the second") << 13.0 << 502 << 1.0;
        QTest::newRow("continuous 14") << 14.0 << 502 << 2.0;
        QTest::newRow("recap between") << 12.5 << 502 << 0.5;
        QTest::newRow("into the last") << 26.0 << 503 << 1.0;
        QTest::newRow("past the last stays in it") << 40.0 << 503 << 15.0;
    }

    void placesFollowTheChain()
    {
        QFETCH(double, episode);
        QFETCH(int, mediaId);
        QFETCH(double, inMedia);
        // Chain counts of 12, 13 and 12 make the entries start at episodes 1, 13 and 26. So 14 is
        // 502's episode 2 (14 − 12), 12.5 is a recap at 0.5 in 502, and 40 stays in 503 as 15 (40
        // − 25).
        const SeriesMatch match{"k", 501, 1, false, {}, {}, {{501, 12}, {502, 13}, {503, 12}}};
        ReleaseName name;
        name.title = "Glass Harbor";
        name.episode = episode;
        QCOMPARE(placeOf(match, name), (MediaPlace{mediaId, inMedia}));
    }

    void placesWithoutAChainOrAMatch()
    {
        ReleaseName name;
        name.episode = 14;
        // With no chain the episode stays as given in the matched entry; with no match the place
        // is empty.
        QCOMPARE(placeOf(SeriesMatch{"k", 501, 1, false, {}, {}, {}}, name), (MediaPlace{501, 14.0}));
        QCOMPARE(placeOf(SeriesMatch{"k", std::nullopt, 0, true, {}, {}, {}}, name), MediaPlace{});
        // An unknown count ends the chain there.
        QCOMPARE(placeOf(SeriesMatch{"k", 501, 1, false, {}, {}, {{501, 0}, {502, 13}}}, name), (MediaPlace{501, 14.0}));
        // Without an episode the place still names the entry but carries no episode.
        name.episode.reset();
        QCOMPARE(placeOf(SeriesMatch{"k", 501, 1, false, {}, {}, {{501, 12}}}, name), (MediaPlace{501, std::nullopt}));
    }

    void shorterTitlesDropWhatFollows_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("forms");
        QTest::newRow("plain") << "Glass Harbor" << QStringList{"Glass Harbor"};
        // Each cut at a dash, colon or bracket drops what follows, and the list runs from the
        // original down to the shortest form.
        QTest::newRow("dash subtitle") << "Glass Harbor - The Tide Clock" << QStringList{"Glass Harbor - The Tide Clock", "Glass Harbor"};
        QTest::newRow("colon") << "Glass Harbor: Tide" << QStringList{"Glass Harbor: Tide", "Glass Harbor"};
        QTest::newRow("bracket") << "Glass Harbor (TV)" << QStringList{"Glass Harbor (TV)", "Glass Harbor"};
        // The film word is dropped as a further cut after the subtitle, giving three forms.
        QTest::newRow("film word") << "Glass Harbor Movie - Tide" << QStringList{"Glass Harbor Movie - Tide", "Glass Harbor Movie", "Glass Harbor"};
        QTest::newRow("nested") << "Glass Harbor: Tide - Clock" << QStringList{"Glass Harbor: Tide - Clock", "Glass Harbor: Tide", "Glass Harbor"};
        // Nothing before the cut leaves only the original, so no empty title is produced.
        QTest::newRow("nothing before the cut") << ": Tide" << QStringList{": Tide"};
    }

    void shorterTitlesDropWhatFollows()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, forms);
        QCOMPARE(shorterTitles(title), forms);
    }

    void formatHints()
    {
        // Film words in English, in romanized Japanese or in Japanese script all give MOVIE.
        QCOMPARE(formatHint("Glass Harbor Movie"), QStringLiteral("MOVIE"));
        QCOMPARE(formatHint("Gekijouban Glass Harbor"), QStringLiteral("MOVIE"));
        QCOMPARE(formatHint(QStringLiteral("劇場版 ガラス")), QStringLiteral("MOVIE"));
        QCOMPARE(formatHint("Glass Harbor OVA"), QStringLiteral("OVA"));
        // A second argument supplies the format directly when the title holds no hint.
        QCOMPARE(formatHint("Glass Harbor", "OVA"), QStringLiteral("OVA"));
        QCOMPARE(formatHint("Glass Harbor"), QString());
        QCOMPARE(formatHint("Filmore Harbor"), QString());  // a word, not a part of one
    }
};

QTEST_GUILESS_MAIN(TestSeasonMatch)
#include "test_season_match.moc"
