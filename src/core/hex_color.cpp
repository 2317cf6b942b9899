/*
 * Parses a colour text into a 32-bit value with alpha in the top byte, one hex digit at a time.
 * Any non-hex character throws std::invalid_argument.
 */
#include "core/hex_color.h"

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
}

quint32 HexColor::fromHex(const QString &text)
{
    QString buffer;
    // The size is counted before the "#" is removed. Both "#12abef" and "12abef" become
    // "ff12abef", which gives 0xff12abef, while an 8-character text gets no alpha added.
    if (text.size() == 6 || text.size() == 7)
        buffer = QStringLiteral("ff");
    QString rest = text;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.remove(hash, 1);
    buffer += rest;
    // Parse digit by digit so that texts longer than 64 bits still keep their low 32 bits.
    quint32 value = 0;
    if (buffer.isEmpty())
        throw std::invalid_argument("FormatException: Invalid radix-16 number (at character 1)");
    for (const QChar c : std::as_const(buffer)) {
        const int digit = hexDigit(c);
        if (digit < 0)
            throw std::invalid_argument(
                QStringLiteral("FormatException: Invalid radix-16 number: %1").arg(buffer).toStdString());
        // Each digit shifts the value one nibble left. Bits past 32 fall off, so only the last
        // eight digits count.
        value = (value << 4) | quint32(digit);
    }
    return value;
}
