#include "api/episode_source.h"
#include "core/instances.h"
#include "playback/episode_chooser.h"
#include "support/player_services.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// The episode chooser alone against ketra-services: providers, episodes, streams and subtitle
// files, and which answer wins when choices overtake each other. No mpv: a chosen stream is only
// announced.

class TestEpisodeChooser : public QObject
{
    Q_OBJECT

    PlayerServices m_env;

    /// A chooser of `record` started at episode `episode`, with its first stream chosen.
    static std::unique_ptr<EpisodeChooser> started(const QJsonObject &record, int episode = 1)
    {
        auto chooser = std::make_unique<EpisodeChooser>();
        chooser->start(EpisodeSource::forRecord(merged(record)), episode);
        return chooser;
    }

    /// A release with its anime's keys on top, as the player page makes it before choosing.
    static QJsonObject merged(QJsonObject release)
    {
        const QJsonObject anime = release[u"anime"].toObject();
        for (auto it = anime.begin(); it != anime.end(); ++it)
            release.insert(it.key(), it.value());
        return release;
    }

    static bool settled(const EpisodeChooser &chooser)
    {
        return TestEnv::waitFor([&] { return !chooser.episodesLoading() && !chooser.sourcesLoading() && (chooser.currentSource() || chooser.notFound() || !chooser.failure().isEmpty()); }, 20000);
    }

    /// A release of the demo whose provider lists at least `episodes` episodes and whose streams
    /// come with at least `subtitles` subtitles.
    QJsonObject release(int episodes, int subtitles) const
    {
        for (const QJsonValue &value : m_env.recent) {
            const auto chooser = started(value.toObject());
            if (settled(*chooser) && chooser->episodes().value_or(QList<Episode>()).size() >= episodes
                && chooser->subtitles().value_or(QList<Subtitle>()).size() >= subtitles)
                return value.toObject();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.start());
        QVERIFY(!m_env.recent.isEmpty());
    }

    void cleanupTestCase()
    {
        Instances::setPreferences(nullptr);
    }

    void startChoosesProviderEpisodeStreamAndSubtitle()
    {
        const QJsonObject record = release(3, 1);
        QVERIFY2(!record.isEmpty(), "no demo release with three episodes and a subtitle");
        auto chooser = std::make_unique<EpisodeChooser>();
        QSignalSpy chosen(chooser.get(), &EpisodeChooser::sourceChosen);
        QSignalSpy episodes(chooser.get(), &EpisodeChooser::episodeChosen);
        chooser->start(EpisodeSource::forRecord(merged(record)), 2);
        QVERIFY(settled(*chooser));

        QVERIFY(chooser->failure().isEmpty());
        QVERIFY(chooser->providers() && !chooser->providers()->isEmpty());
        QVERIFY(chooser->currentProvider());
        // The episode asked for, where the provider has it; its first stream; the preferred subtitle.
        QCOMPARE(chooser->currentEpisodeNumber(), 2);
        QCOMPARE(chooser->currentEpisode()->number, 2);
        QCOMPARE(episodes.size(), 1);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(*chooser->currentSource(), chooser->sources()->first());
        QVERIFY(chooser->currentSubtitle());
        QVERIFY(chooser->subtitles()->contains(*chooser->currentSubtitle()));
        QVERIFY(chooser->canGoNext());
        QVERIFY(chooser->canGoPrevious());
        QCOMPARE(chooser->neighbour(-1)->number, 1);
    }

    void aNewerEpisodeDropsTheStreamsOfTheOlder()
    {
        const QJsonObject record = release(3, 0);
        QVERIFY(!record.isEmpty());
        const auto chooser = started(record);
        QVERIFY(settled(*chooser));
        const QList<Episode> list = *chooser->episodes();
        QSignalSpy chosen(chooser.get(), &EpisodeChooser::sourceChosen);

        // Both requests are out at once; only the later choice's answer opens a stream.
        auto older = chooser->changeEp(list.at(1));
        auto newer = chooser->changeEp(list.at(2));
        TestEnv::awaited(std::move(older));
        TestEnv::awaited(std::move(newer));
        QVERIFY(settled(*chooser));
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(*chooser->currentEpisode(), list.at(2));
        QCOMPARE(chooser->currentEpisodeNumber(), list.at(2).number);
        QVERIFY(!chooser->canGoNext() || chooser->neighbour(1)->number > list.at(2).number);
    }

    void theLatestSubtitleChoiceWins()
    {
        // Two choices of one subtitle are two requests all the same: only the later one counts.
        const QJsonObject record = release(1, 1);
        QVERIFY(!record.isEmpty());
        const auto chooser = started(record);
        QVERIFY(settled(*chooser));
        const QList<Subtitle> subtitles = *chooser->subtitles();
        auto always = [] { return true; };

        auto first = chooser->loadSubtitle(subtitles.at(0), always);
        auto second = chooser->loadSubtitle(subtitles.last(), always);
        QVERIFY(!TestEnv::awaited(std::move(first)));
        const std::optional<WebVttFile> file = TestEnv::awaited(std::move(second));
        QVERIFY(file && file->valid && !file->cues.isEmpty());
        QCOMPARE(*chooser->currentSubtitle(), subtitles.last());

        // A track of the file chosen meanwhile, or a player that went away, drops the answer too.
        auto dropped = chooser->loadSubtitle(subtitles.at(0), always);
        chooser->supersedeSubtitle();
        QVERIFY(!TestEnv::awaited(std::move(dropped)));
        auto unwanted = chooser->loadSubtitle(subtitles.at(0), [] { return false; });
        QVERIFY(!TestEnv::awaited(std::move(unwanted)));
        QCOMPARE(*chooser->currentSubtitle(), subtitles.last());
    }

    void aSubtitleThatFailsMarksItsEntry()
    {
        const QJsonObject record = release(1, 1);
        QVERIFY(!record.isEmpty());
        const auto chooser = started(record);
        QVERIFY(settled(*chooser));
        Subtitle missing = chooser->subtitles()->first();
        missing.file = m_env.services->baseUrl() + QStringLiteral("/media/no-such-subtitle.vtt");

        const std::optional<WebVttFile> file = TestEnv::awaited(chooser->loadSubtitle(missing, [] { return true; }));
        QVERIFY(file && file->cues.isEmpty());
        // Only the entry is marked: the row stays a list to pick another subtitle from.
        QCOMPARE(chooser->failedStep(), -1);
        QVERIFY(chooser->failedSubtitles().contains(missing));
        QVERIFY(!chooser->failure().isEmpty());
        QVERIFY(!chooser->retry(EpisodeChooser::Subtitles));
        // A subtitle that loads takes the mark off its entry only.
        const Subtitle good = chooser->subtitles()->first();
        const std::optional<WebVttFile> loaded = TestEnv::awaited(chooser->loadSubtitle(good, [] { return true; }));
        QVERIFY(loaded && loaded->valid);
        QVERIFY(chooser->failedSubtitles().contains(missing));
        QVERIFY(!chooser->failedSubtitles().contains(good));
    }

    void aTitleWithoutProvidersIsNotFound()
    {
        auto chooser = std::make_unique<EpisodeChooser>();
        QSignalSpy chosen(chooser.get(), &EpisodeChooser::sourceChosen);
        chooser->start(EpisodeSource::forRecord(QJsonObject{{QStringLiteral("id"), 987654321}}), 1);
        QVERIFY(settled(*chooser));
        QVERIFY(chooser->notFound() || !chooser->failure().isEmpty());
        QVERIFY(!chooser->currentEpisode());
        QVERIFY(!chooser->canGoNext());
        QCOMPARE(chosen.size(), 0);
    }
};

KETRA_TEST_MAIN(TestEpisodeChooser, .coreOnly = true)

#include "test_episode_chooser.moc"
