/*
 * Tests the player's keyboard handling end to end, using a real MpvPlayer opened on a clip from a
 * local services process. PlayerControlsState::handleKey sends each key either to the player or to
 * the controls' own properties. Table rows give a key, its modifiers and the property it should
 * move into a closed range. That property is read from the player when the player has one by that
 * name, and from the controls otherwise. Other tests check the PlayerKeys table for duplicates,
 * the overlay built from it, keys that toggle without a player, the two steps of Escape and the
 * speed ladder.
 */
#include "playback/mpv_player.h"
#include "playback/player_controls_state.h"
#include "playback/player_keys.h"
#include "playback/selector_model.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QSet>
#include <QTest>
#include <cmath>
#include <memory>

// The player's keys: what each does to a playing stream and to the controls, the overlay that
// lists them, and the keys that need no stream (overlay, mini player, full screen). The subtitle
// and audio keys act through the tracks (test_player_services), the episode, frame and picture
// keys (the keypad's "." too) through a page state (test_player_navigation), where frames are decoded.

class TestPlayerKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    // One player is shared by every test in the class, and each row of the key test resets its
    // state first, so the rows do not depend on the order they run in.
    std::unique_ptr<MpvPlayer> m_player;

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        m_player = std::make_unique<MpvPlayer>(m_services->baseUrl() + QStringLiteral("/media/demo.mp4"), QString(), MpvPlayer::Output::Null);
        // Waits up to 20000 ms for the file to open and report a length over 20 s, because the
        // Right row has to land between 12.5 and 17 s and so needs that much stream.
        QVERIFY(TestEnv::waitFor([&] { return m_player->opened() && m_player->duration() > 20; }, 20000));
    }

    void cleanupTestCase()
    {
        // The player goes first, the reverse of creation order, since it was opened on a URL
        // served by the services process.
        m_player.reset();
        m_services.reset();
    }

    // Each row starts from a paused stream at 10 s, volume 50, speed 1.5, sound on, full screen,
    // and states the one thing the key moves: a player's or the controls' property, in a range.
    void keysActOnThePlayerAndTheControls_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        const auto row = [](const char *name, int key, int modifiers, const char *property, double low, double high) {
            QTest::newRow(name) << key << modifiers << QString::fromLatin1(property) << low << high;
        };
        // The question mark is sent with Shift, as typing it produces, so the table must accept
        // that modifier for this key.
        const int shift = Qt::ShiftModifier;
        row("Space plays", Qt::Key_Space, 0, "paused", 0, 0);
        row("k plays", Qt::Key_K, 0, "paused", 0, 0);
        // A relative seek lands on a key frame near the 5 s step.
        row("Left goes back 5 s", Qt::Key_Left, 0, "position", 3, 7.5);
        row("Right goes on 5 s", Qt::Key_Right, 0, "position", 12.5, 17);
        // Up and Down move the volume by exactly 5 from the starting 50, so each range is a single
        // value.
        row("Up is louder", Qt::Key_Up, 0, "volume", 55, 55);
        row("Down is quieter", Qt::Key_Down, 0, "volume", 45, 45);
        row("m mutes", Qt::Key_M, 0, "muted", 1, 1);
        // Speeds step along the fixed ladder, so from 1.5 one step up is 1.75 and one step down is
        // 1.25. Both are exact in binary, so an exact range works.
        row("] is faster", Qt::Key_BracketRight, 0, "speed", 1.75, 1.75);
        row("[ is slower", Qt::Key_BracketLeft, 0, "speed", 1.25, 1.25);
        row("Backspace is the normal speed", Qt::Key_Backspace, 0, "speed", 1, 1);
        // The controls start in full screen, so both f and Esc must clear it.
        row("f leaves full screen", Qt::Key_F, 0, "fullScreen", 0, 0);
        row("Esc leaves full screen", Qt::Key_Escape, 0, "fullScreen", 0, 0);
        row("? shows the keys", Qt::Key_Question, shift, "keysShown", 1, 1);
        row("F1 shows the keys", Qt::Key_F1, 0, "keysShown", 1, 1);
        // Plain m mutes, while Ctrl+M sets miniPlayer instead: the modifier chooses the action.
        row("Ctrl+M opens the mini player", Qt::Key_M, int(Qt::ControlModifier), "miniPlayer", 1, 1);
    }

    void keysActOnThePlayerAndTheControls()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, property);
        QFETCH(double, low);
        QFETCH(double, high);
        MpvPlayer *player = m_player.get();
        // The test polls until all five settings are reported back before pressing the key, so any
        // value read afterwards comes from the key and not from a setter still taking effect. The
        // 0.05 s tolerance lets the seek land near 10 s rather than exactly on it.
        player->setPaused(true);
        player->seekTo(10);
        player->setVolume(50);
        player->setSpeed(1.5);
        player->setMuted(false);
        QVERIFY(TestEnv::waitFor([&] {
            return player->paused() && std::abs(player->position() - 10) < 0.05 && player->volume() == 50 && player->speed() == 1.5 && !player->muted();
        }));
        // Each row gets a fresh controls object set to full screen, so keysShown and miniPlayer
        // start false and fullScreen starts true.
        PlayerControlsState controls;
        controls.setFullScreen(true);
        // A valid QVariant from the player means the name is a player property such as position or
        // volume. Otherwise it belongs to the controls, such as fullScreen. A name that exists on
        // both would be read from the player.
        QObject *owner = player->property(qPrintable(property)).isValid() ? static_cast<QObject *>(player) : &controls;
        const auto value = [&] { return owner->property(qPrintable(property)).toDouble(); };
        // Stops a row from passing when the key does nothing. For example, the volume Up row would
        // fail here if the start were already 55.
        QVERIFY2(value() < low || value() > high, "the row starts where it should end");
        // handleKey must report the key as taken. The change itself is awaited afterwards, because
        // player properties update only after the command runs.
        QVERIFY(controls.handleKey(key, player, modifiers));
        QVERIFY2(TestEnv::waitFor([&] { return value() >= low && value() <= high; }), qPrintable(QString::number(value())));
    }

    void otherCombinationsMeanNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("n alone") << int(Qt::Key_N) << 0;
        QTest::newRow("p alone") << int(Qt::Key_P) << 0;
        QTest::newRow("Shift+S") << int(Qt::Key_S) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+F (search)") << int(Qt::Key_F) << int(Qt::ControlModifier);
        QTest::newRow("Alt+Left (back)") << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+Shift+M") << int(Qt::Key_M) << int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("q") << int(Qt::Key_Q) << 0;
    }

    void otherCombinationsMeanNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // actionFor returns an empty optional for any combination the table lacks. Ctrl+Shift+M
        // must not match Ctrl+M, and n alone is free because NextEpisode is bound to Shift+N.
        QVERIFY(!PlayerKeys::actionFor(key, Qt::KeyboardModifiers(modifiers)).has_value());
    }

    // Walks PlayerKeys::table() and checks three things: no action appears in two rows, every row
    // has overlay text, and no key combination (key plus modifiers, via toCombined) is bound
    // twice. The final count takes the PlayerAction values to run from 0 with ShowKeys last, so
    // ShowKeys + 1 distinct actions means every action has a row.
    void mapHasEachActionOnceAndEachKeyOnce()
    {
        QSet<int> actions;
        QSet<int> keys;
        for (const PlayerKeyRow &row : PlayerKeys::table()) {
            QVERIFY2(!actions.contains(int(row.action)), qPrintable(row.text));
            actions.insert(int(row.action));
            QVERIFY(!row.text.isEmpty());
            for (const QKeyCombination &key : row.keys) {
                QVERIFY2(!keys.contains(key.toCombined()), qPrintable(row.text));
                keys.insert(key.toCombined());
            }
        }
        QCOMPARE(actions.size(), int(PlayerAction::ShowKeys) + 1);
    }

    void overlayListsTheMapRowByRow()
    {
        PlayerControlsState controls;
        // The overlay is a selector model held by the controls. Its rows follow the table in
        // order, with text as the action's description and name as its joined key names.
        const QList<SelectorRow> &rows = controls.keys()->rows();
        QCOMPARE(rows.size(), PlayerKeys::table().size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).text, PlayerKeys::table().at(i).text);
            QCOMPARE(rows.at(i).name, PlayerKeys::keysText(PlayerKeys::table().at(i)));
        }
        // Finds the action's index in the table and returns the overlay name at the same index,
        // which relies on the order check above.
        const auto shown = [&rows](PlayerAction action) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (PlayerKeys::table().at(i).action == action)
                    return rows.at(i).name;
            }
            return QString();
        };
        // Keys are listed in table order, joined by a comma and a space. Shift is written out for
        // N but not for > or ?, whose characters already carry it.
        QCOMPARE(shown(PlayerAction::NextEpisode), QStringLiteral("Shift+N, >"));
        QCOMPARE(shown(PlayerAction::PlayPause), QStringLiteral("Space, K"));
        QCOMPARE(shown(PlayerAction::ShowKeys), QStringLiteral("?, F1"));
        QCOMPARE(shown(PlayerAction::MiniPlayer), QStringLiteral("Ctrl+M"));
        QCOMPARE(shown(PlayerAction::CycleAudio), QStringLiteral("#"));
    }

    void overlayAndMiniPlayerKeysToggle_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("keysShown");
        QTest::addColumn<bool>("miniPlayer");
        QTest::newRow("?") << int(Qt::Key_Question) << int(Qt::ShiftModifier) << true << false;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << true << false;
        QTest::newRow("Ctrl+M") << int(Qt::Key_M) << int(Qt::ControlModifier) << false << true;
    }

    // The player is null because these keys act only on the controls. A second press of the same
    // key turns its flag off again, and pressing one key never sets the other flag.
    void overlayAndMiniPlayerKeysToggle()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, keysShown);
        QFETCH(bool, miniPlayer);
        PlayerControlsState controls;
        QVERIFY(controls.handleKey(key, nullptr, modifiers));
        QCOMPARE(controls.keysShown(), keysShown);
        QCOMPARE(controls.miniPlayer(), miniPlayer);
        QVERIFY(controls.handleKey(key, nullptr, modifiers));
        QVERIFY(!controls.keysShown());
        QVERIFY(!controls.miniPlayer());
    }

    // Escape undoes one layer at a time, first the overlay and then full screen. With neither left
    // it returns false, so the key is left to the next handler.
    void escClosesTheOverlayBeforeLeavingFullScreen()
    {
        PlayerControlsState controls;
        controls.setFullScreen(true);
        controls.setKeysShown(true);
        QVERIFY(controls.handleKey(Qt::Key_Escape, nullptr));
        QVERIFY(!controls.keysShown());
        QVERIFY(controls.fullScreen());
        QVERIFY(controls.handleKey(Qt::Key_Escape, nullptr));
        QVERIFY(!controls.fullScreen());
        QVERIFY(!controls.handleKey(Qt::Key_Escape, nullptr));
    }

    void speedsStepThroughTheEight_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("to");
        QTest::newRow("1 faster") << 1.0 << 1 << 1.25;
        QTest::newRow("1 slower") << 1.0 << -1 << 0.75;
        QTest::newRow("2 faster stays") << 2.0 << 1 << 2.0;
        QTest::newRow("0.25 slower stays") << 0.25 << -1 << 0.25;
        QTest::newRow("between speeds, faster") << 1.1 << 1 << 1.25;
        QTest::newRow("between speeds, slower") << 1.1 << -1 << 1.0;
    }

    // steppedSpeed moves one place along the eight speeds and clamps at the ends. From a speed
    // between two entries, such as 1.1, up goes to the next larger (1.25) and down to the next
    // smaller (1.0). The exact QCOMPARE on doubles works because every entry is a multiple of a
    // quarter.
    void speedsStepThroughTheEight()
    {
        QFETCH(double, from);
        QFETCH(int, step);
        QFETCH(double, to);
        QCOMPARE(PlayerControlsState::steppedSpeed(from, step), to);
    }

    // With no episode controller, the controls decline Shift+N and > even though those keys are in
    // the table, and they do so with a null player too.
    void episodeKeysWithoutAControllerAreNotTaken()
    {
        PlayerControlsState controls;
        QVERIFY(!controls.handleKey(Qt::Key_N, nullptr, Qt::ShiftModifier));
        QVERIFY(!controls.handleKey(Qt::Key_Greater, nullptr, Qt::ShiftModifier));
    }
};

KETRA_TEST_MAIN(TestPlayerKeys)

#include "test_player_keys.moc"
