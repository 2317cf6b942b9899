/*
 * Drives RefreshWrapperState against a scripted list page and hand-held cool-downs, and checks
 * when it refreshes, loads more, shows its badge, closes the spinner and reports failure.
 * ScriptedSource counts its refresh and load calls. It can hold either call until its released
 * signal, fail it by throwing, or answer false. HeldCoolDowns takes the wrapper's scheduler, so a
 * test ends all pending cool-downs at a moment it picks and can read every delay that was asked
 * for. The table test runs one word script per row, while the other tests cover loading until the
 * view fills, the real timer, and a wrapper deleted during its cool-down.
 */
#include "core/guard.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "widgets/refresh_wrapper_state.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
// A list page whose actions the test scripts: they may wait for `release`, fail, or answer false.
class ScriptedSource : public PagedListSource
{
    Q_OBJECT
public:
    // Counted on entry, before any hold or throw, so checks see attempts rather than successful
    // refreshes.
    int refreshCalls = 0;
    int loadCalls = 0;
    // Number of actions suspended in heldUntilReleased right now; the release step polls it back
    // to zero before it goes on.
    int waiting = 0;
    // Read only when an action starts, so setting it affects later calls; an action that is
    // already held stays held until released is emitted.
    bool hold = false;
    bool refreshFails = false;
    // Makes every later loadData throw after counting, which the wrapper must absorb without
    // setting failed.
    bool loadFails = false;
    // Returned by loadData when it does not throw; the rows set it false to check that load-mores
    // stop until the next refresh.
    bool loadAnswer = true;
    // Returned by expectsMore; fillsTheView clears it to end automatic loading after the current
    // page.
    bool pageExpectsMore = true;

    // The order is count, then optional wait, then optional throw, so a held failing refresh
    // counts at once but reports its failure only after release.
    QCoro::Task<> initData() override
    {
        ++refreshCalls;
        if (hold)
            co_await heldUntilReleased();
        if (refreshFails)
            throw KetraError(QStringLiteral("the answer has the wrong shape"));
    }

    // Same order as initData; the returned bool is the page's answer to whether another load-more
    // may follow.
    QCoro::Task<bool> loadData() override
    {
        ++loadCalls;
        if (hold)
            co_await heldUntilReleased();
        if (loadFails)
            throw KetraError(QStringLiteral("the next page has the wrong shape"));
        co_return loadAnswer;
    }

    [[nodiscard]] bool expectsMore() const override { return pageExpectsMore; }

    // waiting goes up before the suspension and down only after the signal resumes the coroutine,
    // so zero means no action is still parked.
    QCoro::Task<> heldUntilReleased()
    {
        ++waiting;
        co_await qCoro(this, &ScriptedSource::released);
        --waiting;
    }

signals:
    void released();
};

// Holds the cool-downs so that the test decides when they are over.
struct HeldCoolDowns {
    // Each entry pairs a requested delay with the action to run when the test ends it.
    QList<std::pair<int, std::function<void()>>> pending;
    // Keeps every delay ever requested, even after its action has run, so the delay=N check reads
    // the most recent request.
    QList<int> delays;

    // The lambda captures this, so the HeldCoolDowns must outlive the wrapper; each test declares
    // it before the wrapper, which is therefore destroyed first.
    RefreshWrapperState::Scheduler scheduler()
    {
        return [this](int ms, std::function<void()> action) {
            delays.append(ms);
            pending.append({ms, std::move(action)});
        };
    }
    void endAll()
    {
        // Emptying pending before running means cool-downs that the actions schedule themselves
        // stay pending for the next endAll; fillsTheView relies on this to get exactly one more
        // load per call.
        const auto due = std::exchange(pending, {});
        for (const auto &[ms, action] : due)
            action();
    }
};
}

// Each test builds its own source, cool-downs and wrapper; the source and scheduler holder are
// declared first so they outlive the wrapper that points at them.
class TestRefreshWrapperState : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a script: actions on the wrapper and its page, and checks of the state.
    //   start pull end release cool       drive the wrapper, end held actions, end cool-downs
    //   hold free failRefresh failLoad answerFalse answerTrue fills fillsNot pageDone
    //   key=value                         checks: refresh, load, busy, failed, hasMore,
    //                                     badge, ended (spinner closes), delay (last cool-down)
    void guardAndCoolDowns_data()
    {
        QTest::addColumn<QStringList>("script");
        auto row = [](const char *name, const QString &script) {
            // SkipEmptyParts lets the split literals of a row join with a trailing space without
            // leaving an empty step, which would fail as unknown.
            QTest::newRow(name) << script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        };
        // fills turns off automatic loading; start calls initData once, the wrapper is busy with
        // the badge on, refreshEnded fires once, a 600 ms cool-down is asked for, and ending it
        // clears busy and badge.
        row("the first refresh starts with the badge and ends 600 ms later",
            "fills badge=1 start refresh=1 busy=1 badge=1 ended=1 delay=600 cool busy=0 badge=0");
        // hold parks the first load-more; three ends during it still give one call, release leaves
        // the count at one and asks for a 400 ms cool-down, and only after cool does an end load
        // the second page.
        row("reaching the end while a load-more runs calls it once",
            "fills start cool hold end end end load=1 release load=1 end load=1 delay=400 cool end load=2");
        // The end check before cool loads nothing more; the badge stays on through the load-more's
        // cool-down, goes off when it ends, and then a further end loads.
        row("the end 300 ms after a load-more does nothing, 500 ms after it loads",
            "fills start cool end load=1 end load=1 badge=1 cool badge=0 end load=2");
        // After a false answer hasMore is 0 and ends load nothing even with no cool-down pending;
        // a pull refreshes, sets hasMore back to 1, and after its cool-down an end loads again.
        row("a load-more answering false stops load-mores until a refresh",
            "fills start cool answerFalse end load=1 hasMore=0 cool end end load=1 "
            "answerTrue pull refresh=2 hasMore=1 cool end load=2");
        // A pull during the refresh's cool-down calls no initData yet still emits refreshEnded
        // (ended goes 1 to 2), so the spinner closes; after cool a pull refreshes for real.
        row("a pull 300 ms after a refresh does not refresh and closes at once",
            "fills start refresh=1 ended=1 pull refresh=1 ended=2 cool pull refresh=2 ended=3");
        // failed is 1 while busy is still 1 because the cool-down runs after a failure too; the
        // retry clears failed while it is held, and since refreshFails stays set it fails again on
        // release.
        row("a failed refresh shows the error; retry works only after 600 ms",
            "fills failRefresh start failed=1 busy=1 pull refresh=1 failed=1 "
            "cool hold pull refresh=2 failed=0 busy=1 release failed=1");
        // The thrown load-more error leaves failed at 0 and hasMore at 1, so the end after the
        // cool-down calls loadData again.
        row("a failed load-more shows nothing and the next end asks again",
            "fills start cool failLoad end load=1 failed=0 hasMore=1 cool end load=2");
        // The badge stays 0 through a held pull and its cool-down, while it was 1 during the first
        // refresh in the first row.
        row("a later pull-to-refresh shows no badge",
            "fills start cool badge=0 hold pull badge=0 busy=1 release cool badge=0");
        // near sits half a unit short of the end and loads nothing; end, with both values equal,
        // loads.
        row("the end is at a zero distance, not before",
            "fills start cool near load=0 end load=1");
        // An end during the held first refresh, and again during its cool-down after release,
        // loads nothing; only once the cool-down ends does an end load.
        row("the end check needs the wrapper idle: nothing during the first refresh",
            "fills hold start end load=0 release end load=0 cool end load=1");
    }

    // Steps run in order against one wrapper; a word with = is a check, and any other word is an
    // action or a change to the source.
    void guardAndCoolDowns()
    {
        QFETCH(QStringList, script);
        ScriptedSource source;
        HeldCoolDowns coolDowns;
        RefreshWrapperState rule;
        rule.setSource(&source);
        rule.setScheduler(coolDowns.scheduler());
        // Counts refreshEnded emissions for the ended= check, including those from pulls that did
        // not refresh.
        QSignalSpy ended(&rule, &RefreshWrapperState::refreshEnded);

        for (const QString &step : std::as_const(script)) {
            if (step.contains(QLatin1Char('='))) {
                const QString key = step.section(QLatin1Char('='), 0, 0);
                const int want = step.section(QLatin1Char('='), 1).toInt();
                // Rebuilt at every check so each value is read at that step; bools give 0 or 1,
                // the badge opacity is truncated so badge=1 needs full opacity, and delay reads 0
                // when no cool-down was ever requested.
                const QHash<QString, int> have{{QStringLiteral("refresh"), source.refreshCalls},
                                               {QStringLiteral("load"), source.loadCalls},
                                               {QStringLiteral("busy"), rule.busy()},
                                               {QStringLiteral("failed"), rule.failed()},
                                               {QStringLiteral("hasMore"), rule.hasMore()},
                                               {QStringLiteral("badge"), int(rule.badgeOpacity())},
                                               {QStringLiteral("ended"), int(ended.count())},
                                               {QStringLiteral("delay"), coolDowns.delays.value(coolDowns.delays.size() - 1)}};
                // An unknown key fails here instead of silently comparing against the hash's
                // default of 0.
                QVERIFY2(have.contains(key), qPrintable(step));
                if (have.value(key) != want)
                    QFAIL(qPrintable(QStringLiteral("%1: have %2").arg(step).arg(have.value(key))));
            } else if (step == QLatin1String("start")) {
                rule.start();
            } else if (step == QLatin1String("pull")) {
                rule.onRefresh();
            } else if (step == QLatin1String("end")) {
                // Equal arguments put the view exactly at the end, which the wrapper treats as the
                // place to load more.
                rule.onScrolled(500, 500);
            } else if (step == QLatin1String("near")) {
                // Half a unit short of the end, to show the end check has no margin.
                rule.onScrolled(499.5, 500);
            } else if (step == QLatin1String("release")) {
                // Cleared before emitting so calls started after this step run straight through.
                source.hold = false;
                emit source.released();
                // the signal resumes the held action in a later turn of the event loop
                QVERIFY(TestEnv::waitFor([&] { return source.waiting == 0; }));
                // Gives work queued by the resumed action a turn before the next step checks
                // counts or state.
                QCoreApplication::processEvents();
            } else if (step == QLatin1String("cool")) {
                coolDowns.endAll();
            } else if (step == QLatin1String("hold")) {
                source.hold = true;
            } else if (step == QLatin1String("failRefresh")) {
                source.refreshFails = true;
            } else if (step == QLatin1String("failLoad")) {
                source.loadFails = true;
            } else if (step == QLatin1String("answerFalse")) {
                source.loadAnswer = false;
            } else if (step == QLatin1String("answerTrue")) {
                source.loadAnswer = true;
            } else if (step == QLatin1String("fills")) {
                // No step turns this back off; aViewThatStopsFillingLoadsAgain covers that
                // direction.
                rule.setContentFillsView(true);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

    // After each load, while the content does not fill the view and the page expects more,
    // the next page loads within the same guard and cool-downs.
    void fillsTheView_data()
    {
        QTest::addColumn<QString>("stopper");
        QTest::addColumn<int>("loads");
        QTest::newRow("the view fills after the second page") << QStringLiteral("fills") << 2;
        QTest::newRow("the page runs out after the second page") << QStringLiteral("pageDone") << 2;
        QTest::newRow("a failing third page ends it: no retry by itself") << QStringLiteral("failLoad") << 2;
        QTest::newRow("a third page answering false ends it") << QStringLiteral("answerFalse") << 2;
    }

    void fillsTheView()
    {
        QFETCH(QString, stopper);
        QFETCH(int, loads);
        ScriptedSource source;
        HeldCoolDowns coolDowns;
        RefreshWrapperState rule;
        rule.setSource(&source);
        rule.setScheduler(coolDowns.scheduler());

        // The content is not marked as filling the view, so the wrapper should keep loading pages
        // on its own.
        rule.start();
        QCOMPARE(source.loadCalls, 0);  // nothing before the refresh's cool-down is over
        // Ending the refresh's cool-down starts the first load-more from inside the same cool-down
        // handling.
        coolDowns.endAll();
        QCOMPARE(source.loadCalls, 1);
        // Still busy, because the load-more's own cool-down is pending.
        QVERIFY(rule.busy());
        coolDowns.endAll();
        // Each endAll runs only the cool-downs pending before it, so this gives exactly one more
        // load.
        QCOMPARE(source.loadCalls, 2);
        // The stopper changes the state seen when the wrapper next decides whether to load, after
        // the second page.
        if (stopper == QLatin1String("fills"))
            rule.setContentFillsView(true);
        else if (stopper == QLatin1String("pageDone"))
            source.pageExpectsMore = false;
        else if (stopper == QLatin1String("failLoad"))
            source.loadFails = true;
        else
            source.loadAnswer = false;
        // These two stoppers act only through the third load's outcome, so that load has to happen
        // first and the expected count becomes three.
        if (stopper == QLatin1String("failLoad") || stopper == QLatin1String("answerFalse")) {
            // the outcome belongs to the third load: let it happen, then nothing more
            coolDowns.endAll();
            QCOMPARE(source.loadCalls, 3);
            loads = 3;
        }
        // Two further rounds prove that nothing scheduled after the stop starts another load.
        coolDowns.endAll();
        coolDowns.endAll();
        QCOMPARE(source.loadCalls, loads);
        QVERIFY(!rule.busy());
    }

    void aViewThatStopsFillingLoadsAgain()
    {
        ScriptedSource source;
        HeldCoolDowns coolDowns;
        RefreshWrapperState rule;
        rule.setSource(&source);
        rule.setScheduler(coolDowns.scheduler());
        // Filling the view from the start means the refresh's cool-down ends without a load-more.
        rule.setContentFillsView(true);
        rule.start();
        coolDowns.endAll();
        QCOMPARE(source.loadCalls, 0);
        rule.setContentFillsView(false);  // the window grew taller
        // Clearing the flag loads at once, with no scroll and no cool-down step needed.
        QCOMPARE(source.loadCalls, 1);
    }

    // The real clock: the cool-downs end by themselves.
    void coolDownsEndOnTheirOwn()
    {
        ScriptedSource source;
        RefreshWrapperState rule;
        rule.setSource(&source);
        // No scheduler is set, so the wrapper's own timer ends the cool-downs; fills stops
        // automatic loading after the refresh.
        rule.setContentFillsView(true);
        rule.start();
        QVERIFY(rule.busy());
        // firstLoad is true only through the first refresh and its cool-down.
        QVERIFY(rule.firstLoad());
        QVERIFY(TestEnv::waitFor([&] { return !rule.busy(); }));
        QVERIFY(!rule.firstLoad());
        // Equal values again mean the end, so this starts a load-more now that the wrapper is
        // idle.
        rule.onScrolled(10, 10);
        QCOMPARE(source.loadCalls, 1);
        QVERIFY(rule.loadingMore());
        // loadingMore stays set through the load-more's cool-down and clears with busy.
        QVERIFY(TestEnv::waitFor([&] { return !rule.busy(); }));
        QVERIFY(!rule.loadingMore());
    }

    void aDiscardedWrapperIgnoresItsCoolDown()
    {
        ScriptedSource source;
        // Without fills, this wrapper would start a load-more if its cool-down ever ran.
        auto *rule = new RefreshWrapperState;
        rule->setSource(&source);
        rule->start();
        // A witness started just after has the same cool-down: once it has ended, the discarded
        // one's would have run too (ASan stops a run that touches the freed wrapper).
        ScriptedSource witnessSource;
        RefreshWrapperState witness;
        witness.setSource(&witnessSource);
        witness.setContentFillsView(true);  // nothing more to load after its cool-down
        // Started right after the discarded wrapper, so its cool-down ends no earlier than the
        // discarded one's.
        witness.start();
        delete rule;
        QVERIFY(witness.busy());
        QVERIFY(TestEnv::waitFor([&] { return !witness.busy(); }));
        // One refresh and no load show the deleted wrapper's cool-down did nothing through the
        // source.
        QCOMPARE(source.refreshCalls, 1);
        QCOMPARE(source.loadCalls, 0);
    }
};

KETRA_TEST_MAIN(TestRefreshWrapperState)

#include "test_refresh_wrapper_state.moc"
