#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

/// Date texts of the cards.
namespace DateUtil {
/// "07" for 7, "00" for 0, "10" for 10: a leading zero below 10.
[[nodiscard]] QString padStartZero(int n);
/// "Mon", "Tues", "Wed", "Thurs", "Fri", "Sat", "Sun" for the ISO day 1..7.
[[nodiscard]] QString weekdayShortName(int isoDay);
/// The fields of an ISO 8601 date-time as written: a text with "Z" or an offset gives that
/// instant in UTC, a text without one its own fields (never the local zone). Nothing when the
/// text does not parse.
[[nodiscard]] std::optional<QDateTime> parseFields(const QString &isoText);
/// "03/05 (Sun) 04:07" for "2023-03-05T04:07:00Z"; nothing when the text does not parse.
[[nodiscard]] std::optional<QString> releasedDateText(const QString &airedAt);
/// "HH:mm" of an instant in seconds since the epoch, in local time.
[[nodiscard]] QString airingTimeText(qint64 airingAtSeconds);

/// The airing schedule's window of three local days from `today`, in seconds since the epoch:
/// the first second of `today` and the second before the start of the third day after it.
struct ScheduleWindow {
    qint64 greater = 0;
    qint64 lesser = 0;
};
[[nodiscard]] ScheduleWindow scheduleWindow(const QDate &today);
/// The local calendar days from `today` to the day of the instant (0 today, 1 tomorrow, ...).
/// Counted by dates, so a 23- or 25-hour day around a daylight-saving change counts as one.
[[nodiscard]] qint64 scheduleDayIndex(qint64 airingAtSeconds, const QDate &today);
/// "Monday" .. "Sunday" for the ISO day 1..7.
[[nodiscard]] QString weekdayName(int isoDay);
/// The title of schedule day `index` when today is the ISO day `weekday`: entry
/// (weekday + index - 1) mod 7 of "Monday" .. "Sunday".
[[nodiscard]] QString scheduleDayTitle(int weekday, int index);
}
