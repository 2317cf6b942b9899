#include "core/guard.h"
#include "core/latest_answer.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {
// How many requests have resumed after their await; kept outside the owners, which may be gone.
int resumed = 0;

// An owner whose requests answer after a delay; it keeps the answers that counted.
class Owner : public QObject
{
public:
    QCoro::Task<> request(int answer, std::chrono::milliseconds delay)
    {
        const LatestAnswer::Ticket ticket = m_latest.take();
        co_await QCoro::sleepFor(delay);
        ++resumed;
        if (!ticket)
            co_return;
        applied.append(answer);
    }

    // Two awaits: the ticket is checked after each.
    QCoro::Task<> twoSteps(int answer)
    {
        const LatestAnswer::Ticket ticket = m_latest.take();
        co_await QCoro::sleepFor(5ms);
        if (!ticket)
            co_return;
        steps.append(answer);
        co_await QCoro::sleepFor(30ms);
        ++resumed;
        if (!ticket)
            co_return;
        steps.append(answer);
    }

    LatestAnswer m_latest{this};
    QList<int> applied;
    QList<int> steps;
};
}

class TestLatestAnswer : public QObject
{
    Q_OBJECT

private slots:
    void ticketRules_data()
    {
        // Steps: 't' takes a ticket, 'c' cancels; the expectation is which tickets are current.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<bool>>("current");
        QTest::newRow("a lone ticket is current") << QStringLiteral("t") << QList<bool>{true};
        QTest::newRow("a newer ticket supersedes the older") << QStringLiteral("tt") << QList<bool>{false, true};
        QTest::newRow("cancel lets every ticket lapse") << QStringLiteral("ttc") << QList<bool>{false, false};
        QTest::newRow("a ticket after a cancel is current") << QStringLiteral("tct") << QList<bool>{false, true};
    }

    void ticketRules()
    {
        QFETCH(QString, steps);
        QFETCH(QList<bool>, current);
        QObject owner;
        LatestAnswer latest(&owner);
        QList<LatestAnswer::Ticket> tickets;
        for (QChar step : steps) {
            if (step == u't')
                tickets.append(latest.take());
            else
                latest.cancel();
        }
        QCOMPARE(tickets.size(), current.size());
        for (qsizetype i = 0; i < tickets.size(); ++i)
            QCOMPARE(tickets[i].current(), current[i]);
    }

    void ticketsLapseWithTheirOwner()
    {
        auto *owner = new QObject;
        std::optional<LatestAnswer::Ticket> ticket;
        {
            LatestAnswer latest(owner);
            ticket = latest.take();
            QVERIFY(ticket->current());
        }
        QVERIFY2(!ticket->current(), "the LatestAnswer is gone");

        LatestAnswer latest(owner);
        ticket = latest.take();
        delete owner;
        QVERIFY2(!ticket->current(), "the owner is gone");
    }

    void anOlderAnswerArrivingLaterIsDropped()
    {
        Owner owner;
        resumed = 0;
        spawn(owner.request(1, 80ms));
        spawn(owner.request(2, 10ms));
        QVERIFY(TestEnv::waitFor([&] { return resumed == 2; }));
        QCOMPARE(owner.applied, QList<int>{2});
    }

    void aNewerRequestStopsTheOlderBetweenItsSteps()
    {
        Owner owner;
        resumed = 0;
        spawn(owner.twoSteps(1));
        QVERIFY(TestEnv::waitFor([&] { return owner.steps.size() == 1; }));
        spawn(owner.twoSteps(2));
        // Both second steps have resumed: the older one found its ticket lapsed.
        QVERIFY(TestEnv::waitFor([&] { return resumed == 2; }));
        QCOMPARE(owner.steps, (QList<int>{1, 2, 2}));
    }

    void anAnswerAfterTheOwnerIsGoneIsDropped()
    {
        // Under ASan, an answer that touched the deleted owner would fail this test.
        auto *owner = new Owner;
        resumed = 0;
        spawn(owner->request(1, 20ms));
        delete owner;
        QVERIFY(TestEnv::waitFor([&] { return resumed == 1; }));
    }
};

KETRA_TEST_MAIN(TestLatestAnswer, .coreOnly = true)

#include "test_latest_answer.moc"
