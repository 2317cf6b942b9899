/*
 * Tests the watch history that HistoryService keeps as one JSON text under the "history"
 * preference key. Each write keeps one entry per id and moves the latest write to the end of the
 * list. A lookup answers the stored position, or 0. Text that cannot be read makes getHistory
 * throw, and addHistory refuses to replace it. Before each test, init installs a fresh Preferences
 * file through Instances::setPreferences, so no history carries over from one test or data row to
 * the next.
 */
#include "core/guard.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Id and position are inserted last, so they replace any same-named keys passed in extra.
QJsonObject record(const QJsonValue &id, int position, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("id"), id);
    extra.insert(QStringLiteral("position"), position);
    return extra;
}

void add(const QJsonObject &entry)
{
    // TestEnv::run drives the coroutine to its end; a QString in the result holds the failure, as
    // the check below and the test for unreadable history rely on.
    const auto result = TestEnv::run([](QJsonObject e) -> QCoro::Task<bool> {
        co_await HistoryService::addHistory(e);
        co_return true;
    }(entry));
    // Failing here stops the test at the write that failed, not at a later comparison that would
    // hide the cause.
    if (const auto *error = std::get_if<QString>(&result))
        QFAIL(qPrintable(*error));
}

// "id:position" of each stored entry, in list order.
QStringList stored()
{
    QStringList out;
    for (const QJsonValue &entry : HistoryService::getHistory()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        // A text id is wrapped in quotes and other ids go through idText, so "21" and 21 print as
        // "21":7 and 21:9 and stay apart; a missing or non-number position prints as 0.
        out.append((id.isString() ? u'"' + id.toString() + u'"' : HistoryService::idText(id)) + u':'
                   + QString::number(object.value(QStringLiteral("position")).toInt()));
    }
    return out;
}
}

class TestHistoryService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned here; init deletes it and builds a new one before every test.
    Preferences *m_prefs = nullptr;

private slots:
    void init()
    {
        // Removing the file before building the new store means the store starts with no history
        // key on disk or in memory.
        delete m_prefs;
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        m_prefs = new Preferences(m_dir.filePath(QStringLiteral("preferences.json")));
        // Made the global store, so HistoryService reads and writes this file.
        Instances::setPreferences(m_prefs);
    }

    void cleanupTestCase()
    {
        // Unregistered before the delete, so no global pointer is left to a deleted store.
        Instances::setPreferences(nullptr);
        delete m_prefs;
    }

    void emptyWithoutTheKey()
    {
        QVERIFY(HistoryService::getHistory().isEmpty());
        QCOMPARE(HistoryService::getHistoryPositionById(QStringLiteral("21")), 0);
    }

    void keepsOneEntryPerIdWithTheLastWrittenLast_data()
    {
        QTest::addColumn<QJsonArray>("writes");  // records in call order
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("position");

        // The columns are the records written in call order, the expected stored list, an id to
        // look up, and that id's expected position.
        QTest::newRow("episode 3 then 5 of one anime")
            << QJsonArray{record(21, 3), record(21, 5)} << QStringList{QStringLiteral("21:5")} << QStringLiteral("21") << 5;
        // Writing id 1 again removes its first entry and appends the new one, giving 2:4 then 1:2.
        QTest::newRow("A, B, then A again")
            << QJsonArray{record(1, 1), record(2, 4), record(1, 2)} << QStringList{QStringLiteral("2:4"), QStringLiteral("1:2")}
            << QStringLiteral("2") << 4;
        // A text id "21" and a number id 21 are different entries; looking up "21" finds the text
        // entry first and answers 7.
        QTest::newRow("number and text ids are two entries; lookup takes the first in the list")
            << QJsonArray{record(QStringLiteral("21"), 7), record(21, 9)}
            << QStringList{QStringLiteral("\"21\":7"), QStringLiteral("21:9")} << QStringLiteral("21") << 7;
        QTest::newRow("unknown id answers 0") << QJsonArray{record(1, 1)} << QStringList{QStringLiteral("1:1")}
                                              << QStringLiteral("99") << 0;
    }

    void keepsOneEntryPerIdWithTheLastWrittenLast()
    {
        QFETCH(QJsonArray, writes);
        QFETCH(QStringList, entries);
        QFETCH(QString, lookup);
        QFETCH(int, position);
        for (const QJsonValue &write : writes)
            add(write.toObject());
        QCOMPARE(stored(), entries);
        QCOMPARE(HistoryService::getHistoryPositionById(lookup), position);
    }

    void writesCompactJsonWithCharactersAsTheyAre()
    {
        add(record(5, 2, {{QStringLiteral("title"), QStringLiteral("進撃の巨人 👾")},
                          {QStringLiteral("coverImage"), QJsonObject{{QStringLiteral("large"), QStringLiteral("c.png")}}},
                          {QStringLiteral("genre"), QJsonArray{QStringLiteral("Action"), QStringLiteral("Drama")}}}));
        const QString text = m_prefs->value(QStringLiteral("history")).toString();
        // Compact output with sorted keys, and with the Japanese text and the emoji written as
        // they are rather than as escapes.
        QCOMPARE(text, QStringLiteral(R"([{"coverImage":{"large":"c.png"},"genre":["Action","Drama"],"id":5,"position":2,)"
                                      R"("title":"進撃の巨人 👾"}])"));
        // On disk once addHistory has completed, and read back whole by a new store.
        Preferences reread(m_prefs->path());
        // A second store on the same path reads the file, which shows that the write reached disk
        // before add returned.
        QCOMPARE(reread.value(QStringLiteral("history")).toString(), text);
    }

    void writesThatDoNotWaitStillFollowTheCallOrder()
    {
        // None of the three writes is awaited, yet the list reflects all of them in call order
        // right away; the wait below then lets the file on disk catch up with memory.
        spawn(HistoryService::addHistory(record(1, 1)));
        spawn(HistoryService::addHistory(record(2, 1)));
        spawn(HistoryService::addHistory(record(1, 3)));
        QCOMPARE(stored(), (QStringList{QStringLiteral("2:1"), QStringLiteral("1:3")}));
        QVERIFY(TestEnv::waitFor([this] {
            return Preferences(m_prefs->path()).value(QStringLiteral("history")) == m_prefs->value(QStringLiteral("history"));
        }));
    }

    void unreadableHistoryIsNeverOverwritten_data()
    {
        QTest::addColumn<QJsonValue>("text");
        // The four rows cover broken JSON, an object, a list holding non-objects, and a value that
        // is not text at all.
        QTest::newRow("no JSON") << QJsonValue(QStringLiteral("[{\"id\":1,"));
        QTest::newRow("an object, not a list") << QJsonValue(QStringLiteral("{\"id\":1}"));
        QTest::newRow("an entry that is no object") << QJsonValue(QStringLiteral("[1,2]"));
        QTest::newRow("not a text at all") << QJsonValue(QJsonArray{1});
    }

    void unreadableHistoryIsNeverOverwritten()
    {
        QFETCH(QJsonValue, text);
        m_prefs->setValue(QStringLiteral("history"), text);
        QVERIFY_THROWS_EXCEPTION(KetraError, HistoryService::getHistory());
        // The lookup answers 0, so playback starts at the lowest episode.
        QCOMPARE(HistoryService::getHistoryPositionById(QStringLiteral("1")), 0);
        // The write fails, and the key keeps its exact first value, even when that value is an
        // array rather than text.
        const auto result = TestEnv::run([]() -> QCoro::Task<bool> {
            co_await HistoryService::addHistory(record(1, 4));
            co_return true;
        }());
        QVERIFY(std::holds_alternative<QString>(result));
        QCOMPARE(m_prefs->value(QStringLiteral("history")), text);
    }

    void positionThatIsNoIntegerAnswers0_data()
    {
        QTest::addColumn<QString>("text");
        // A position given as text, as a fraction or not at all answers 0 rather than 7.
        QTest::newRow("text") << QStringLiteral(R"([{"id":3,"position":"7"}])");
        QTest::newRow("fraction") << QStringLiteral(R"([{"id":3,"position":7.5}])");
        QTest::newRow("missing") << QStringLiteral(R"([{"id":3}])");
    }

    void positionThatIsNoIntegerAnswers0()
    {
        QFETCH(QString, text);
        m_prefs->setValue(QStringLiteral("history"), text);
        QCOMPARE(HistoryService::getHistoryPositionById(QStringLiteral("3")), 0);
    }

    void idTextForms_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QJsonValue(21) << QStringLiteral("21");
        // An integral double prints like an integer, a fraction keeps its decimals, and null
        // prints as "null".
        QTest::newRow("integral double") << QJsonValue(21.0) << QStringLiteral("21");
        QTest::newRow("fraction") << QJsonValue(0.1) << QStringLiteral("0.1");
        QTest::newRow("text") << QJsonValue(QStringLiteral("abc")) << QStringLiteral("abc");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("null");
    }

    void idTextForms()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, text);
        QCOMPARE(HistoryService::idText(id), text);
    }
};

KETRA_TEST_MAIN(TestHistoryService, .coreOnly = true)

#include "test_history_service.moc"
