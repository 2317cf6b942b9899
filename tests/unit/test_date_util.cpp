/*
 * Tests DateUtil's text formatting: zero padding, weekday short names, the release line built from
 * ISO timestamp text, and the airing time built from a Unix timestamp. LocalZone changes the
 * process time zone through TZ. This lets the tests show that the release line stays the same in
 * every zone while the airing time follows the local zone.
 */
#include "core/date_util.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>
#include <ctime>

namespace {
// Switches the process's local time zone for the scope.
class LocalZone
{
public:
    // Records whether TZ was set and its value, then sets it and calls tzset so the C library's
    // local-time functions use the new zone at once.
    explicit LocalZone(const QByteArray &tz)
        : m_old(qgetenv("TZ"))
        , m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalZone()
    {
        // Unsets TZ when it was absent beforehand rather than leaving it set to something, then
        // calls tzset so later tests see the original zone again.
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

// Covers UTC, ordinary positive and negative offsets, the far positive and far negative extremes,
// and a half-hour offset.
const QList<QByteArray> kZones = {"UTC0", "Asia/Shanghai", "America/Los_Angeles", "Pacific/Kiritimati",
                                  "Pacific/Pago_Pago", "Asia/Kolkata"};
}

class TestDateUtil : public QObject
{
    Q_OBJECT

private slots:
    void padStartZero_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // Values below 10 get one leading zero; two or more digits pass unchanged.
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("7") << 7 << "07";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("59") << 59 << "59";
        QTest::newRow("2024") << 2024 << "2024";
    }

    void padStartZero()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(DateUtil::padStartZero(n), text);
    }

    void weekdayNamesStartOnMonday()
    {
        QStringList names;
        // Weekday numbers run from 1 for Monday to 7 for Sunday; the short names have different
        // lengths.
        for (int day = 1; day <= 7; ++day)
            names.append(DateUtil::weekdayShortName(day));
        QCOMPARE(names, QStringList({"Mon", "Tues", "Wed", "Thurs", "Fri", "Sat", "Sun"}));
        // 2024-01-01 was a Monday: a whole week of release lines names each day once.
        for (int i = 0; i < 7; ++i) {
            // The day digit follows a fixed "0", which only works for the single-digit days 1 to
            // 7.
            const QString text = QStringLiteral("2024-01-0%1T12:00:00Z").arg(i + 1);
            // Takes the text between the first "(" and the next ")", which is the weekday in the
            // release line.
            QCOMPARE(DateUtil::releasedDateText(text)->section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0), names.at(i));
        }
    }

    // The release line shows the fields as written (UTC for a zoned text), in every local zone.
    void releasedDateIgnoresTheLocalZone_data()
    {
        QTest::addColumn<QString>("airedAt");
        QTest::addColumn<QString>("text");
        QTest::newRow("Z") << "2023-03-05T04:07:00Z" << "03/05 (Sun) 04:07";
        QTest::newRow("no zone") << "2024-01-01T09:30:00" << "01/01 (Mon) 09:30";
        // 02:30 at +09:00 is 17:30 UTC on the day before, so the date and weekday move back as
        // well.
        QTest::newRow("offset moves to UTC") << "2024-01-01T02:30:00+09:00" << "12/31 (Sun) 17:30";
        QTest::newRow("negative offset across a day") << "2023-12-31T20:15:00-05:00" << "01/01 (Mon) 01:15";
        QTest::newRow("milliseconds") << "2023-06-15T23:59:59.999Z" << "06/15 (Thurs) 23:59";
        // Text without a zone is kept as written, so a local clock gap that skips this hour does
        // not shift it.
        QTest::newRow("a time missing in spring-forward zones") << "2024-03-10T02:30:00" << "03/10 (Sun) 02:30";
        QTest::newRow("space separator") << "2022-02-02 22:02:00Z" << "02/02 (Wed) 22:02";
    }

    void releasedDateIgnoresTheLocalZone()
    {
        QFETCH(QString, airedAt);
        QFETCH(QString, text);
        // Each row runs under every zone in kZones; LocalZone restores TZ at the end of each
        // iteration.
        for (const QByteArray &zone : kZones) {
            LocalZone local(zone);
            const auto shown = DateUtil::releasedDateText(airedAt);
            QVERIFY2(shown.has_value(), zone.constData());
            QCOMPARE(*shown, text);
        }
    }

    void releasedDateOfNoDate_data()
    {
        // Empty text, words, or an out-of-range month give no value instead of a line.
        QTest::addColumn<QString>("airedAt");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("month 13") << "2024-13-01T00:00:00Z";
    }

    void releasedDateOfNoDate()
    {
        QFETCH(QString, airedAt);
        QVERIFY(!DateUtil::releasedDateText(airedAt).has_value());
    }

    // The airing line is in local time.
    void airingTimeFollowsTheLocalZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("airingAt");
        QTest::addColumn<QString>("text");
        // One instant moves by each zone's offset: 22:13 in UTC becomes 06:13 the next morning at
        // UTC+8, 14:13 at UTC-8 and 03:43 at UTC+5:30.
        QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai") << qint64(1'700'000'000) << "06:13";
        QTest::newRow("UTC") << QByteArray("UTC0") << qint64(1'700'000'000) << "22:13";
        QTest::newRow("UTC-8") << QByteArray("America/Los_Angeles") << qint64(1'700'000'000) << "14:13";
        QTest::newRow("UTC+5:30") << QByteArray("Asia/Kolkata") << qint64(1'700'000'000) << "03:43";
        QTest::newRow("local 00:05") << QByteArray("Asia/Shanghai") << qint64(1'704'038'700) << "00:05";
    }

    void airingTimeFollowsTheLocalZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, airingAt);
        QFETCH(QString, text);
        LocalZone local(zone);
        // Hours and minutes are shown, each zero-padded to two digits.
        QCOMPARE(DateUtil::airingTimeText(airingAt), text);
    }
};

KETRA_TEST_MAIN(TestDateUtil, .coreOnly = true)

#include "test_date_util.moc"
