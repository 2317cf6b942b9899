/*
 * Unit tests for the widget and page rules: how long a press keeps its shrunken scale, grid and
 * waterfall column counts, the double-back-to-exit window, tab tap handling, and how PendingLoad
 * tracks a coroutine task's status. Time-dependent rules read a ManualClock function installed on
 * the rule or state, so each test sets the exact elapsed milliseconds itself. Real timers are
 * waited out only where a rule defers work. Helper coroutines built on QCoro timers give tasks
 * that finish or throw after a set delay, and analyticsLines reads back what the analytics log
 * recorded.
 */
#include "core/analytics.h"
#include "core/event_bus.h"
#include "core/toast.h"
#include "pages/my_home_page_state.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "widgets/card_grid_rule.h"
#include "widgets/pending_load.h"
#include "widgets/scalable_tap_rule.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>
#include <utility>

namespace {
// A clock the test moves by hand.
struct ManualClock {
    // Starts from a fixed nonzero value, and tests move it forward by adding milliseconds.
    qint64 now = 1'000'000;
    // The returned function reads now through the captured this pointer, so it sees later changes
    // and must not outlive the clock; that is why tests that install it on MyHomePageState clear
    // it with setClock({}) before returning.
    [[nodiscard]] std::function<qint64()> fn()
    {
        return [this] { return now; };
    }
};

// Completes after ms milliseconds on a single-shot timer, then throws when fail is set, so the
// task ends with an exception instead of normally.
QCoro::Task<> answerLater(int ms, bool fail)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    if (fail)
        throw std::runtime_error("load failed");
}

/// Ends after `ms`, holding `token` until the task is dropped.
QCoro::Task<> answerHolding(int ms, std::shared_ptr<int> token)
{
    // The token parameter lives in this coroutine's frame, so it is released only when the frame
    // is destroyed, not when the wait ends.
    co_await answerLater(ms, false);
    Q_UNUSED(token);
}

QList<QJsonObject> analyticsLines()
{
    QList<QJsonObject> out;
    QFile file(Analytics::instance()->filePath());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Parses the file as one JSON object per line; an unreadable or missing file gives an empty
    // list, and empty pieces, such as the one after a trailing newline, are skipped.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}
}

class TestWidgetRules : public QObject
{
    Q_OBJECT

private slots:
    // Press at 0, release at `releaseAt`: the return waits for the rest of the 200 ms.
    void scalableTapKeepsTheShrinkAtLeast200ms_data()
    {
        // expectedWait is 200 minus the hold time, floored at zero: a release at 50 waits 150, and
        // a release at 1000 waits 0.
        QTest::addColumn<int>("releaseAt");
        QTest::addColumn<int>("expectedWait");
        QTest::newRow("quick tap of 50 ms waits 150 ms") << 50 << 150;
        QTest::newRow("release right away waits the whole 200 ms") << 0 << 200;
        QTest::newRow("release at 199 ms waits 1 ms") << 199 << 1;
        QTest::newRow("release at 200 ms returns at once") << 200 << 0;
        QTest::newRow("press held one second returns at once") << 1000 << 0;
    }

    void scalableTapKeepsTheShrinkAtLeast200ms()
    {
        QFETCH(int, releaseAt);
        QFETCH(int, expectedWait);
        ManualClock clock;
        ScalableTapRule rule;
        rule.setClock(clock.fn());
        QCOMPARE(rule.scale(), 1.0);
        rule.scaleStart();
        QCOMPARE(rule.scale(), ScalableTapRule::kPressedScale);
        clock.now += releaseAt;
        rule.scaleEnd();
        QCOMPARE(rule.returnDelay(), expectedWait);
        QCOMPARE(rule.returnPending(), expectedWait > 0);
        QCOMPARE(rule.scale(), expectedWait > 0 ? ScalableTapRule::kPressedScale : 1.0);
        // With a return pending, the scale goes back to 1.0 only when the real timer fires, so the
        // test polls instead of advancing the manual clock.
        if (expectedWait > 0)
            QVERIFY(TestEnv::waitFor([&] { return rule.scale() == 1.0; }));
    }

    void aSecondPressCancelsTheWaitingReturn()
    {
        ManualClock clock;
        ScalableTapRule rule;
        rule.setClock(clock.fn());
        rule.scaleStart();
        clock.now += 20;
        rule.scaleEnd();  // waits 180 ms
        clock.now += 30;
        rule.scaleStart();  // pressed again and held
        QVERIFY(!rule.returnPending());  // the first release's timer is stopped, so it never fires
        QCOMPARE(rule.scale(), ScalableTapRule::kPressedScale);
        clock.now += 500;
        rule.scaleEnd();
        // The second press was held 500 ms, past the 200 ms minimum, so its release returns to 1.0
        // at once with no timer.
        QCOMPARE(rule.scale(), 1.0);
    }

    void cardGridColumns_data()
    {
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<qreal>("maxTile");
        QTest::addColumn<int>("columns");
        QTest::newRow("home 1000 wide (968 inside)") << 1000.0 << CardGridRule::kHomeMaxTileWidth << 5;
        QTest::newRow("season 800 wide (768 inside)") << 800.0 << CardGridRule::kSeasonMaxTileWidth << 5;
        QTest::newRow("home 1280 wide") << 1280.0 << CardGridRule::kHomeMaxTileWidth << 6;
        QTest::newRow("season 1280 wide") << 1280.0 << CardGridRule::kSeasonMaxTileWidth << 8;
        // The rows at 240 and 241 wide, 208 and 209 inside, pin the point where a second home
        // column starts.
        QTest::newRow("home exactly 208 inside") << 240.0 << CardGridRule::kHomeMaxTileWidth << 1;
        QTest::newRow("home one unit over 208") << 241.0 << CardGridRule::kHomeMaxTileWidth << 2;
        QTest::newRow("narrower than the margins") << 20.0 << CardGridRule::kSeasonMaxTileWidth << 1;
    }

    void cardGridColumns()
    {
        QFETCH(qreal, windowWidth);
        QFETCH(qreal, maxTile);
        QFETCH(int, columns);
        // The grid is laid out inside 32 units of horizontal margin, so 1000 wide gives 968
        // inside.
        const qreal inner = windowWidth - 32;
        const int n = CardGridRule::columns(inner, maxTile);
        QCOMPARE(n, columns);
        const qreal tile = CardGridRule::tileWidth(inner, n);
        // The tiles plus the spacing between them must fit the inner width, with 1e-9 of slack for
        // floating-point rounding; a width of 20 leaves -12 inside, where nothing fits, so that
        // row is exempt and only its one-column count is checked.
        QVERIFY(tile * n + CardGridRule::kSpacing * (n - 1) <= inner + 1e-9 || inner <= 0);
    }

    void waterfallColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // The column count steps up at 808 and 1212 wide; 807 stays at one column, and zero width
        // still gives one.
        QTest::newRow("807") << 807.0 << 1;
        QTest::newRow("808") << 808.0 << 2;
        QTest::newRow("300") << 300.0 << 1;
        QTest::newRow("1212") << 1212.0 << 3;
        QTest::newRow("0") << 0.0 << 1;
    }

    void waterfallColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(WaterfallColumnRule::columnCount(width), columns);
    }

    // Two back requests `gap` ms apart: the second goes through only within 800 ms.
    void doubleBackExit_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("secondGranted");
        QTest::newRow("800 ms apart") << 800 << true;
        QTest::newRow("801 ms apart") << 801 << false;
        QTest::newRow("at once") << 0 << true;
    }

    void doubleBackExit()
    {
        QFETCH(int, gap);
        QFETCH(bool, secondGranted);
        ManualClock clock;
        clock.now = 1'700'000'000'000;
        MyHomePageState::setClock(clock.fn());
        // resetBackTime clears the remembered back time, so requests from an earlier test cannot
        // make the first request here count as the second.
        MyHomePageState::resetBackTime();
        MyHomePageState state;
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);

        QVERIFY(!state.doubleBackExit());  // the first request after start always shows the toast
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.last().first().toString(), QStringLiteral("Press again to exit app"));
        clock.now += gap;
        QCOMPARE(state.doubleBackExit(), secondGranted);
        QCOMPARE(toasts.count(), secondGranted ? 1 : 2);
        if (!secondGranted) {  // the refused request restarted the window
            // 800 ms after the refused request still falls inside the new window, so this third
            // request is granted.
            clock.now += 800;
            QVERIFY(state.doubleBackExit());
        }
        MyHomePageState::setClock({});
    }

    // The remembered time is process-wide: a new main page state shares it.
    void backTimeIsSharedByEveryMainPage()
    {
        ManualClock clock;
        MyHomePageState::setClock(clock.fn());
        MyHomePageState::resetBackTime();
        MyHomePageState first;
        MyHomePageState second;
        QVERIFY(!first.doubleBackExit());
        clock.now += 100;
        // The second instance sees the time recorded through first 100 ms earlier, so its very
        // first request is granted.
        QVERIFY(second.doubleBackExit());
        MyHomePageState::setClock({});
    }

    void tabTaps()
    {
        // Deleting the log first means analyticsLines later returns only the lines this test
        // writes.
        QFile::remove(Analytics::instance()->filePath());
        MyHomePageState state;
        QCOMPARE(state.selectedIndex(), 1);  // the season tab shows first
        QSignalSpy toTop(EventBus::instance(), &EventBus::mainButtonNavDoubleClickToTop);

        state.onPageChange(0);
        state.onPageChange(2);
        state.onPageChange(2);  // repeated: scrolls to top, no screen name
        state.onPageChange(1);
        state.onPageChange(1);
        QCOMPARE(state.selectedIndex(), 1);

        // Only the first visits to tabs 0, 2 and 1 log a screen name, in call order; the repeats
        // on tabs 2 and 1 emit the scroll-to-top signal instead.
        QStringList names;
        for (const QJsonObject &line : analyticsLines()) {
            if (line.value(QStringLiteral("kind")).toString() == QLatin1String("screen"))
                names.append(line.value(QStringLiteral("name")).toString());
        }
        QCOMPARE(names, QStringList({QStringLiteral("LATEST RELEASES"), QStringLiteral("Airing Schedule"),
                                     QStringLiteral("TRENDING NOW")}));
        // The signals are polled for, so they may arrive after onPageChange returns; the repeat on
        // tab 2 carries MainStack::Post and the repeat on tab 1 carries MainStack::Ugc.
        QVERIFY(TestEnv::waitFor([&] { return toTop.count() == 2; }));
        QCOMPARE(toTop.at(0).first().toInt(), int(MainStack::Post));
        QCOMPARE(toTop.at(1).first().toInt(), int(MainStack::Ugc));
    }

    void pendingLoadFollowsTheOutcome_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("status");
        QTest::newRow("ends") << false << int(PendingLoad::Done);
        QTest::newRow("fails") << true << int(PendingLoad::Failed);
    }

    void pendingLoadFollowsTheOutcome()
    {
        QFETCH(bool, fail);
        QFETCH(int, status);
        QObject owner;
        PendingLoad *load = PendingLoad::start(answerLater(20, fail), &owner);
        // The status is still Loading right after start, since answerLater cannot finish before
        // its 20 ms timer fires.
        QCOMPARE(load->status(), PendingLoad::Loading);
        QVERIFY(TestEnv::waitFor([&] { return load->status() != PendingLoad::Loading; }));
        QCOMPARE(int(load->status()), status);
        // A thrown exception leaves a non-empty error, and normal completion leaves it empty.
        QCOMPARE(load->error().isEmpty(), !fail);
    }

    void pendingLoadDroppedBeforeItsAnswer()
    {
        // The task holds the only copy of a token: it goes with the task, which the load's
        // follower drops when it ends. Were the follower to write its answer into the freed
        // load, ASan would stop the run there.
        auto token = std::make_shared<int>(1);
        const std::weak_ptr<int> taskAlive = token;
        auto *owner = new QObject;
        // std::exchange moves the token into the task and empties the local, so taskAlive expires
        // only when the task frame is destroyed.
        QPointer<PendingLoad> dropped = PendingLoad::start(answerHolding(20, std::exchange(token, {})), owner);
        QObject keeper;
        PendingLoad *kept = PendingLoad::start(answerLater(20, false), &keeper);
        // Deleting the owner destroys the dropped load well before its 20 ms task ends, and the
        // QPointer shows this at once.
        delete owner;
        QVERIFY(dropped.isNull());
        QVERIFY(TestEnv::waitFor([&] { return taskAlive.expired(); }));
        // The kept load, under a separate owner, must still reach Done, showing that dropping one
        // load leaves the others running.
        QVERIFY(TestEnv::waitFor([&] { return kept->status() == PendingLoad::Done; }));
    }
};

KETRA_TEST_MAIN(TestWidgetRules)

#include "test_widget_rules.moc"
