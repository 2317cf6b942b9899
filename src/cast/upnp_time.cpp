/*
 * Converts between milliseconds and AVTransport's "H:MM:SS" times; parse accepts fractional
 * seconds and returns -1 for anything it cannot read.
 */
#include "cast/upnp_time.h"

#include <QStringList>

qint64 UpnpTime::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3)
        return -1;
    bool okH = false;
    bool okM = false;
    bool okS = false;
    const qint64 hours = parts.at(0).toLongLong(&okH);
    const int minutes = parts.at(1).toInt(&okM);
    const double seconds = parts.at(2).toDouble(&okS);
    if (!okH || !okM || !okS || hours < 0 || minutes < 0 || minutes > 59 || seconds < 0 || seconds >= 60)
        return -1;
    // "1:02:03.5" gives (3600 + 120) * 1000 + 3500 = 3723500; a fraction finer than a millisecond
    // is truncated.
    return (hours * 3600 + minutes * 60) * 1000 + qint64(seconds * 1000);
}

QString UpnpTime::format(qint64 milliseconds)
{
    // Sub-second parts are dropped and hours are not padded: 3723999 gives "1:02:03".
    const qint64 total = std::max<qint64>(0, milliseconds / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}
