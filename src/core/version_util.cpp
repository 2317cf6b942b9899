/*
 * Compares dot-separated version texts part by part as decimal integers.
 */
#include "core/version_util.h"

#include <QStringList>
#include <stdexcept>

int VersionManager::parseInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Empty text, non-digits and numbers beyond int range all fail here.
    if (!ok)
        throw std::invalid_argument(QStringLiteral("FormatException: Invalid radix-10 number: %1").arg(text).toStdString());
    return value;
}

int VersionManager::compare(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    QStringList left = a.split(QLatin1Char('.'));
    QStringList right = b.split(QLatin1Char('.'));
    // Pads the shorter version with zeros: "1.2" and "1.2.0" compare equal, and "1.10" beats
    // "1.9".
    while (left.size() < right.size())
        left.append(QStringLiteral("0"));
    while (right.size() < left.size())
        right.append(QStringLiteral("0"));
    int difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i) {
        difference = parseInteger(left.at(i)) - parseInteger(right.at(i));
        if (difference != 0)
            break;
    }
    return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
}
