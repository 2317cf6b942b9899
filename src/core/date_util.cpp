/*
 * Formats the date and time texts of the cards and computes the three-day local window of the
 * airing schedule. Parsed ISO texts are normalised to UTC, so their fields print the same on every
 * machine. Airing instants given in seconds are shown and grouped in the machine's local zone.
 */
#include "core/date_util.h"

#include <QRegularExpression>
#include <QTimeZone>

QString DateUtil::padStartZero(int n)
{
    // Only one zero is added, so each number from 0 to 9 comes out exactly two characters wide.
    return n > 9 ? QString::number(n) : QStringLiteral("0") + QString::number(n);
}

QString DateUtil::weekdayShortName(int isoDay)
{
    static const QString names[] = {QStringLiteral("Mon"), QStringLiteral("Tues"), QStringLiteral("Wed"),
                                    QStringLiteral("Thurs"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                    QStringLiteral("Sun")};
    return isoDay >= 1 && isoDay <= 7 ? names[isoDay - 1] : QString();
}

std::optional<QDateTime> DateUtil::parseFields(const QString &isoText)
{
    // Matches a time part after "T", "t" or a blank that ends in "Z" or an offset such as +09:00
    // or +0900; only then does the text carry its own zone.
    static const QRegularExpression zoned(
        QStringLiteral("[Tt ]\\d\\d(:?\\d\\d(:?\\d\\d([.,]\\d+)?)?)?([Zz]|[+-]\\d\\d(:?\\d\\d)?)$"));
    const QString text = isoText.trimmed();
    const bool hasZone = zoned.match(text).hasMatch();
    // A text without a zone is read as UTC so that its fields come back unchanged on every machine.
    const QDateTime parsed = QDateTime::fromString(hasZone ? text : text + QLatin1Char('Z'), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // toUTC makes the offset text 2023-03-05T13:07:00+09:00 yield the fields 03/05 04:07.
    return parsed.toUTC();
}

std::optional<QString> DateUtil::releasedDateText(const QString &airedAt)
{
    const auto fields = parseFields(airedAt);
    if (!fields)
        return std::nullopt;
    const QDate date = fields->date();
    const QTime time = fields->time();
    return padStartZero(date.month()) + QLatin1Char('/') + padStartZero(date.day()) + QStringLiteral(" (")
           + weekdayShortName(date.dayOfWeek()) + QStringLiteral(") ") + padStartZero(time.hour())
           + QLatin1Char(':') + padStartZero(time.minute());
}

QString DateUtil::airingTimeText(qint64 airingAtSeconds)
{
    // The seconds are scaled to milliseconds before conversion, and hour and minute are read in
    // the local zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(airingAtSeconds * 1000, Qt::LocalTime);
    return padStartZero(local.time().hour()) + QLatin1Char(':') + padStartZero(local.time().minute());
}

// greater holds the start and lesser the end. Today 2024-03-10 gives local midnight of the 10th
// through 23:59:59 of the 12th, so three whole days.
DateUtil::ScheduleWindow DateUtil::scheduleWindow(const QDate &today)
{
    // startOfDay gives the first moment that exists, also where a change skips local midnight.
    return {today.startOfDay(Qt::LocalTime).toSecsSinceEpoch(),
            today.addDays(3).startOfDay(Qt::LocalTime).toSecsSinceEpoch() - 1};
}

qint64 DateUtil::scheduleDayIndex(qint64 airingAtSeconds, const QDate &today)
{
    // daysTo counts calendar dates, so an airing at 00:30 tomorrow gives 1 even when fewer than 24
    // hours remain.
    return today.daysTo(QDateTime::fromSecsSinceEpoch(airingAtSeconds, Qt::LocalTime).date());
}

QString DateUtil::weekdayName(int isoDay)
{
    static const QString names[] = {QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                    QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"),
                                    QStringLiteral("Sunday")};
    return isoDay >= 1 && isoDay <= 7 ? names[isoDay - 1] : QString();
}

QString DateUtil::scheduleDayTitle(int weekday, int index)
{
    // Adding 7 before the second modulo keeps negative indexes in 0..6. Weekday 1 with index -1
    // gives ((-1)%7+7)%7 = 6, Sunday; weekday 7 with index 1 gives 0, Monday.
    const int entry = ((weekday + index - 1) % 7 + 7) % 7;
    return weekdayName(entry + 1);
}
