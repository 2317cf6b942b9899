/*
 * Checks playback rules that need no running player. These are the format hint for a stream, which
 * subtitle is picked, how a source's priority picks an index, how a provider is named from its
 * address, and the encoding of the web player address. They also cover profile labels from a media
 * record, in-place updates of the selector model, time and speed text, the controls' hide timer,
 * and how PlayerKeys tells track keys apart by their modifiers. Each data function supplies rows
 * that its test function fetches by column name and passes to one call.
 */
#include "api/enime_source.h"
#include "core/media_record.h"
#include "playback/player_controls_state.h"
#include "playback/player_page_state.h"
#include "playback/stream_rules.h"
#include "playback/player_keys.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
QJsonObject json(const char *text)
{
    // fromJson on invalid text gives a null document, and object() of that is an empty object.
    return QJsonDocument::fromJson(text).object();
}
}

class TestPlayerRules : public QObject
{
    Q_OBJECT

private slots:
    // A hint is given only for the dash and hls types, and even then two of the providers get an
    // empty string. Any other type, or no type at all, also yields an empty string.
    void formatHintFollowsTypeAndProvider_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("hint");
        QTest::newRow("dash") << QStringLiteral("dash") << QStringLiteral("gogo") << QStringLiteral("dash");
        QTest::newRow("hls") << QStringLiteral("hls") << QStringLiteral("zoro") << QStringLiteral("hls");
        QTest::newRow("other type") << QStringLiteral("mp4") << QStringLiteral("gogo") << QString();
        QTest::newRow("no type") << QString() << QStringLiteral("gogo") << QString();
        QTest::newRow("dash from haho") << QStringLiteral("dash") << QStringLiteral("haho") << QString();
        QTest::newRow("hls from bestdubbedanime") << QStringLiteral("hls") << QStringLiteral("bestdubbedanime") << QString();
    }

    void formatHintFollowsTypeAndProvider()
    {
        QFETCH(QString, type);
        QFETCH(QString, provider);
        QFETCH(QString, hint);
        // Only the stream's type and the episode's provider vary between rows; the other fields
        // are the same every time.
        QCOMPARE(StreamRules::formatHint(Stream{QStringLiteral("x"), type, {}}, Episode{1, {}, provider, {}, {}}), hint);
    }

    // English wins when it is present; otherwise the first subtitle in list order is kept. An
    // empty list yields a Subtitle whose language is empty.
    void englishSubtitleIsPreferred_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Spanish, English") << QStringList{QStringLiteral("Spanish"), QStringLiteral("English")}
                                          << QStringLiteral("English");
        QTest::newRow("Spanish, French") << QStringList{QStringLiteral("Spanish"), QStringLiteral("French")}
                                         << QStringLiteral("Spanish");
        QTest::newRow("none") << QStringList{} << QString();
    }

    void englishSubtitleIsPreferred()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, chosen);
        QList<Subtitle> subtitles;
        for (const QString &language : languages)
            subtitles.append(Subtitle{language, QStringLiteral("https://h.example/") + language, {}});
        QCOMPARE(StreamRules::preferredSubtitle(subtitles).language, chosen);
    }

    // Ranks count from 1, so rank 3 of 4 sources is index 2. A rank past the count, a rank of 0, a
    // missing value, or a number sent as text ("2") all fall back to index 0.
    void priorityPicksTheSourceOfItsRank_data()
    {
        QTest::addColumn<QJsonValue>("priority");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::newRow("rank 3 of 4") << QJsonValue(3) << 4 << 2;
        QTest::newRow("rank 3 of 2 falls back to the first") << QJsonValue(3) << 2 << 0;
        QTest::newRow("rank 1") << QJsonValue(1) << 2 << 0;
        QTest::newRow("rank 0 is no rank") << QJsonValue(0) << 2 << 0;
        QTest::newRow("no priority") << QJsonValue(QJsonValue::Undefined) << 3 << 0;
        QTest::newRow("priority as text") << QJsonValue(QStringLiteral("2")) << 3 << 0;
    }

    void priorityPicksTheSourceOfItsRank()
    {
        QFETCH(QJsonValue, priority);
        QFETCH(int, count);
        QFETCH(int, index);
        // The two calls are composed, so each row tests both: rankOf reads the JSON value, and
        // indexForRank bounds it by the number of sources.
        QCOMPARE(EnimeSource::indexForRank(EnimeSource::rankOf(priority), count), qsizetype(index));
    }

    void enimeProvidersAreNamedByAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("zoro") << QStringLiteral("https://zoro.example/watch/1") << QStringLiteral("zoro");
        QTest::newRow("anything else") << QStringLiteral("https://gogo.example/ep-1") << QStringLiteral("gogoanime");
        QTest::newRow("empty") << QString() << QStringLiteral("gogoanime");
    }

    void enimeProvidersAreNamedByAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        // The zoro address gives zoro. A different address, and an empty one, both give the same
        // fallback name.
        QCOMPARE(EnimeSource::providerName(url), name);
    }

    // Both parts are percent-encoded the way encodeURIComponent does it. Characters such as : / ?
    // = & become %XX, the set -_.!~*'() is kept as is, and non-ASCII text is encoded as UTF-8
    // bytes (é becomes %C3%A9). An empty subtitle still leaves "subtitle=" at the end of the
    // query.
    void webPlayerAddressEncodesItsParts_data()
    {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("address");
        QTest::newRow("blank in the stream") << QStringLiteral("a b") << QString()
                                             << QStringLiteral("https://w.example/play.html?src=a%20b&subtitle=");
        QTest::newRow("URL with query and a subtitle")
            << QStringLiteral("http://h/x.m3u8?a=1&b=2") << QStringLiteral("http://h/s.vtt")
            << QStringLiteral("https://w.example/play.html?src=http%3A%2F%2Fh%2Fx.m3u8%3Fa%3D1%26b%3D2&subtitle=http%3A%2F%2Fh%2Fs.vtt");
        QTest::newRow("characters encodeURIComponent keeps") << QStringLiteral("-_.!~*'()") << QString()
                                                               << QStringLiteral("https://w.example/play.html?src=-_.!~*'()&subtitle=");
        QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("é") << QString()
                                            << QStringLiteral("https://w.example/play.html?src=%C3%A9&subtitle=");
    }

    void webPlayerAddressEncodesItsParts()
    {
        QFETCH(QString, stream);
        QFETCH(QString, subtitle);
        QFETCH(QString, address);
        QCOMPARE(StreamRules::webPlayerAddress(QStringLiteral("https://w.example/play.html"), stream, subtitle), address);
    }

    // Each label is a text plus a name that reads as a colour. In every row the ID label comes
    // first, and episodes, score and popularity appear only when the record holds a non-null
    // value. The score is divided by ten with one decimal, so 85 shows 8.5, 80 shows 8.0 and 7
    // shows 0.7.
    void profileLabelsShowWhatTheRecordHas_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("id only") << json(R"({"id":21})") << QStringList{QStringLiteral("ID21:primary")};
        QTest::newRow("all four")
            << json(R"({"id":21,"episodes":12,"averageScore":85,"popularity":1234})")
            << QStringList{QStringLiteral("ID21:primary"), QStringLiteral("Episodes 12:blue"), QStringLiteral("Score 8.5:pink"),
                           QStringLiteral("Popularity 1234:red")};
        QTest::newRow("score 80 reads 8.0") << json(R"({"id":1,"averageScore":80})")
                                            << QStringList{QStringLiteral("ID1:primary"), QStringLiteral("Score 8.0:pink")};
        QTest::newRow("null values show nothing") << json(R"({"id":3,"episodes":null,"averageScore":null,"popularity":5})")
                                                  << QStringList{QStringLiteral("ID3:primary"), QStringLiteral("Popularity 5:red")};
        QTest::newRow("score 7 reads 0.7") << json(R"({"id":1,"averageScore":7})")
                                           << QStringList{QStringLiteral("ID1:primary"), QStringLiteral("Score 0.7:pink")};
    }

    void profileLabelsShowWhatTheRecordHas()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, labels);
        PlayerPageState state;
        state.setRecord(MediaRecord::create(record));
        QStringList shown;
        // Text and name are joined with ':' so that one list comparison checks both values and
        // their order.
        for (const SelectorRow &label : state.profile()->labels()->rows())
            shown.append(label.text + u':' + label.name);
        QCOMPARE(shown, labels);
    }

    // setRows must update the existing rows rather than reset the model. Equal rows emit nothing,
    // a changed text at the same index emits dataChanged, and any difference in length is made up
    // by inserting or removing rows. For example, going from a,b,c to z changes row 0 and removes
    // two rows.
    void selectorRowsChangeInPlace_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<int>>("changed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::newRow("same rows: nothing") << QStringList{"a", "b"} << QStringList{"a", "b"} << QList<int>{} << 0 << 0;
        QTest::newRow("one text changes") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "c"} << QList<int>{1} << 0 << 0;
        QTest::newRow("a row more") << QStringList{"a"} << QStringList{"a", "b"} << QList<int>{} << 1 << 0;
        QTest::newRow("fewer rows, one changed") << QStringList{"a", "b", "c"} << QStringList{"z"} << QList<int>{0} << 0 << 2;
        QTest::newRow("from none") << QStringList{} << QStringList{"a", "b"} << QList<int>{} << 2 << 0;
    }

    void selectorRowsChangeInPlace()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QList<int>, changed);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        auto rows = [](const QStringList &texts) {
            QList<SelectorRow> out;
            for (const QString &text : texts)
                out.append(SelectorRow{QStringLiteral("n"), text, {}, false, -1});
            return out;
        };
        SelectorModel model;
        model.setRows(rows(before));
        // The spies are attached after the first setRows, so only the signals of the second call
        // are counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        model.setRows(rows(after));
        QCOMPARE(resets.count(), 0);
        QList<int> changedRows;
        // Only the row of each signal's top-left index is taken, so a signal spanning several rows
        // counts as its first row.
        for (const auto &signal : data)
            changedRows.append(signal.at(0).toModelIndex().row());
        QCOMPARE(changedRows, changed);
        int count = 0;
        // rowsInserted and rowsRemoved carry parent, first and last, so last − first + 1 is the
        // number of rows. The counts are summed in case the model emits several ranges.
        for (const auto &signal : insertions)
            count += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        QCOMPARE(count, inserted);
        count = 0;
        for (const auto &signal : removals)
            count += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        QCOMPARE(count, removed);
        QCOMPARE(model.rowCount(), after.size());
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(model.data(model.index(i), SelectorModel::TextRole).toString(), after.at(i));
    }

    // Seconds are cut, not rounded, so 9.9 shows 0:09. Below an hour the minutes are unpadded
    // (12:34); from an hour on an hour field is added with padded minutes (1:02:03). NaN shows as
    // 0:00.
    void timesAndSpeedsAreWrittenAsPlayersDo_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0:00");
        QTest::newRow("under a minute") << 9.9 << QStringLiteral("0:09");
        QTest::newRow("minutes") << 754.0 << QStringLiteral("12:34");
        QTest::newRow("hours") << 3723.0 << QStringLiteral("1:02:03");
        QTest::newRow("not a number") << std::nan("") << QStringLiteral("0:00");
    }

    void timesAndSpeedsAreWrittenAsPlayersDo()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(PlayerControlsState::formatTime(seconds), text);
    }

    // speeds() lists the eight values in ascending order, and speedText drops trailing zeros, so 1
    // reads 1x and 0.5 reads 0.5x.
    void eightSpeedsAreOffered()
    {
        QStringList texts;
        for (const double speed : PlayerControlsState::speeds())
            texts.append(PlayerControlsState::speedText(speed));
        QCOMPARE(texts, (QStringList{QStringLiteral("0.25x"), QStringLiteral("0.5x"), QStringLiteral("0.75x"), QStringLiteral("1x"),
                                     QStringLiteral("1.25x"), QStringLiteral("1.5x"), QStringLiteral("1.75x"), QStringLiteral("2x")}));
    }

    // The controls begin hidden. poke shows them, and after the hide delay (30 ms here, to keep
    // the wait short) they hide again on their own. hide() hides them at once, even right after a
    // poke.
    void controlsAreHiddenAtStartAndAfterTheDelay()
    {
        PlayerControlsState controls;
        controls.setHideDelay(30);
        QVERIFY(!controls.visible());
        controls.poke();
        QVERIFY(controls.visible());
        QVERIFY(TestEnv::waitFor([&] { return !controls.visible(); }));
        controls.poke();
        controls.hide();
        QVERIFY(!controls.visible());
    }

    // Shift chooses between the paired actions on z and x, and j has an action only without Shift.
    // Ctrl or Alt on these keys gives no action, and # maps to CycleAudio with or without Shift.
    // The k row checks that no track key took over the play key.
    void trackKeysAreToldApartByShift_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("action");  // -1: no key of the player
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
        QTest::newRow("#") << int(Qt::Key_NumberSign) << shift << int(PlayerAction::CycleAudio);
        QTest::newRow("# without Shift") << int(Qt::Key_NumberSign) << none << int(PlayerAction::CycleAudio);
        QTest::newRow("j") << int(Qt::Key_J) << none << int(PlayerAction::CycleSubtitle);
        QTest::newRow("v") << int(Qt::Key_V) << none << int(PlayerAction::ToggleSubtitles);
        QTest::newRow("z") << int(Qt::Key_Z) << none << int(PlayerAction::SubtitleEarlier);
        QTest::newRow("x") << int(Qt::Key_X) << none << int(PlayerAction::SubtitleLater);
        QTest::newRow("Shift+Z") << int(Qt::Key_Z) << shift << int(PlayerAction::SubtitleSmaller);
        QTest::newRow("Shift+X") << int(Qt::Key_X) << shift << int(PlayerAction::SubtitleLarger);
        QTest::newRow("Shift+J") << int(Qt::Key_J) << shift << -1;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << -1;
        QTest::newRow("Alt+X") << int(Qt::Key_X) << int(Qt::AltModifier) << -1;
        QTest::newRow("k") << int(Qt::Key_K) << none << int(PlayerAction::PlayPause);
    }

    void trackKeysAreToldApartByShift()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, action);
        const std::optional<PlayerAction> found = PlayerKeys::actionFor(key, Qt::KeyboardModifiers(modifiers));
        // An empty optional becomes -1 so it can be compared with the action column.
        QCOMPARE(found ? int(*found) : -1, action);
    }

    // f toggles full screen both ways, while Esc only leaves it. Esc in a window, and Space with
    // no player, both return false and change nothing.
    void fullScreenKeysWorkWithoutAPlayer_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("used");
        QTest::addColumn<bool>("fullScreenAfter");
        QTest::newRow("F enters") << false << int(Qt::Key_F) << true << true;
        QTest::newRow("F leaves") << true << int(Qt::Key_F) << true << false;
        QTest::newRow("Esc leaves") << true << int(Qt::Key_Escape) << true << false;
        QTest::newRow("Esc in a window goes back") << false << int(Qt::Key_Escape) << false << false;
        QTest::newRow("Space without a player") << false << int(Qt::Key_Space) << false << false;
    }

    void fullScreenKeysWorkWithoutAPlayer()
    {
        QFETCH(bool, fullScreen);
        QFETCH(int, key);
        QFETCH(bool, used);
        QFETCH(bool, fullScreenAfter);
        PlayerControlsState controls;
        controls.setFullScreen(fullScreen);
        QCOMPARE(controls.handleKey(key, nullptr), used);
        QCOMPARE(controls.fullScreen(), fullScreenAfter);
    }
};

KETRA_TEST_MAIN(TestPlayerRules)

#include "test_player_rules.moc"
