#include "playback/player_controls_state.h"
#include "playback/player_keys.h"
#include "playback/selector_model.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QSet>
#include <QTest>

// The player's key map: what each key means, the overlay that lists it, and the keys that need
// no stream (overlay, mini player, full screen).

Q_DECLARE_METATYPE(PlayerAction)

class TestPlayerKeys : public QObject
{
    Q_OBJECT

private slots:
    void everyKeyMeansItsAction_data()
    {
        using A = PlayerAction;
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<PlayerAction>("action");
        const auto row = [](const char *name, int key, int modifiers, PlayerAction action) {
            QTest::newRow(name) << key << modifiers << action;
        };
        const int shift = Qt::ShiftModifier;
        row("Space", Qt::Key_Space, 0, A::PlayPause);
        row("k", Qt::Key_K, 0, A::PlayPause);
        row("Left", Qt::Key_Left, 0, A::SeekBack);
        row("Right", Qt::Key_Right, 0, A::SeekForward);
        row("Up", Qt::Key_Up, 0, A::VolumeUp);
        row("Down", Qt::Key_Down, 0, A::VolumeDown);
        row("m", Qt::Key_M, 0, A::Mute);
        row("f", Qt::Key_F, 0, A::FullScreen);
        row("Esc", Qt::Key_Escape, 0, A::LeaveFullScreen);
        row("Shift+P", Qt::Key_P, shift, A::PreviousEpisode);
        row("<", Qt::Key_Less, shift, A::PreviousEpisode);
        row("Shift+N", Qt::Key_N, shift, A::NextEpisode);
        row(">", Qt::Key_Greater, shift, A::NextEpisode);
        row("[", Qt::Key_BracketLeft, 0, A::Slower);
        row("]", Qt::Key_BracketRight, 0, A::Faster);
        row("Backspace", Qt::Key_Backspace, 0, A::NormalSpeed);
        row(",", Qt::Key_Comma, 0, A::FrameBack);
        row(".", Qt::Key_Period, 0, A::FrameForward);
        row("s", Qt::Key_S, 0, A::SaveFrame);
        row("#", Qt::Key_NumberSign, shift, A::CycleAudio);
        row("j", Qt::Key_J, 0, A::CycleSubtitle);
        row("v", Qt::Key_V, 0, A::ToggleSubtitles);
        row("z", Qt::Key_Z, 0, A::SubtitleEarlier);
        row("x", Qt::Key_X, 0, A::SubtitleLater);
        row("Shift+Z", Qt::Key_Z, shift, A::SubtitleSmaller);
        row("Shift+X", Qt::Key_X, shift, A::SubtitleLarger);
        row("Ctrl+M", Qt::Key_M, int(Qt::ControlModifier), A::MiniPlayer);
        row("?", Qt::Key_Question, shift, A::ShowKeys);
        row("F1", Qt::Key_F1, 0, A::ShowKeys);
        row("keypad .", Qt::Key_Period, int(Qt::KeypadModifier), A::FrameForward);
    }

    void everyKeyMeansItsAction()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(PlayerAction, action);
        const std::optional<PlayerAction> found = PlayerKeys::actionFor(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(found.has_value());
        QCOMPARE(*found, action);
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
        QVERIFY(!PlayerKeys::actionFor(key, Qt::KeyboardModifiers(modifiers)).has_value());
    }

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
        const QList<SelectorRow> &rows = controls.keys()->rows();
        QCOMPARE(rows.size(), PlayerKeys::table().size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).text, PlayerKeys::table().at(i).text);
            QCOMPARE(rows.at(i).name, PlayerKeys::keysText(PlayerKeys::table().at(i)));
        }
        const auto shown = [&rows](PlayerAction action) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (PlayerKeys::table().at(i).action == action)
                    return rows.at(i).name;
            }
            return QString();
        };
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

    void speedsStepThroughTheEight()
    {
        QFETCH(double, from);
        QFETCH(int, step);
        QFETCH(double, to);
        QCOMPARE(PlayerControlsState::steppedSpeed(from, step), to);
    }

    void episodeKeysWithoutAControllerAreNotTaken()
    {
        PlayerControlsState controls;
        QVERIFY(!controls.handleKey(Qt::Key_N, nullptr, Qt::ShiftModifier));
        QVERIFY(!controls.handleKey(Qt::Key_Greater, nullptr, Qt::ShiftModifier));
    }
};

KETRA_TEST_MAIN(TestPlayerKeys)

#include "test_player_keys.moc"
