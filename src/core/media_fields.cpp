/*
 * Reads display fields from catalogue records of two JSON shapes: a media record with its own
 * title and coverImage, and an entry that wraps one under "anime". It also strips images, styles
 * and scripts from description HTML, and writes scores and JSON values as text.
 */
#include "core/media_fields.h"

#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

namespace {
const QString kNoTitle = QStringLiteral("  👾  ");

// A cover address: an image object's "large", or the text itself.
QString addressOf(const QJsonValue &value)
{
    if (value.isObject())
        return value.toObject().value(QStringLiteral("large")).toString();
    return value.toString();
}

bool isSet(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}
}

QString getEnimeTitle(const QJsonObject &record)
{
    const QJsonValue title = record.value(QStringLiteral("title"));
    if (title.isString())
        return title.toString();
    const QJsonObject names = title.toObject();
    // Keys are tried in this order, and the first one present and not null wins even if it is not
    // a text: a number name such as 5 becomes "5" through its variant.
    for (const char *key : {"native", "userPreferred", "japanese", "english", "romaji"}) {
        const QJsonValue name = names.value(QLatin1String(key));
        if (isSet(name))
            return name.isString() ? name.toString() : name.toVariant().toString();
    }
    return kNoTitle;
}

QString getEnimeImage(const QJsonObject &record, bool cover)
{
    // A record without "anime" has the plain shape. The wrapped shape prefers its own "image",
    // then the cover of the wrapped anime.
    if (!record.contains(QStringLiteral("anime")) || cover)
        return addressOf(record.value(QStringLiteral("coverImage")));
    const QJsonValue image = record.value(QStringLiteral("image"));
    if (isSet(image))
        return image.toString();
    return addressOf(record.value(QStringLiteral("anime")).toObject().value(QStringLiteral("coverImage")));
}

QString withoutImages(const QString &html)
{
    // Any case, blanks after "<", attributes up to the next ">" or the end of the text; removal
    // repeats, since taking out one tag may join the pieces of another.
    static const QRegularExpression image(QStringLiteral(R"(<\s*img\b[^>]*(>|$))"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = html;
    qsizetype before = -1;
    // The loop repeats until a pass removes nothing. In "<im<img>g src=x>" the first pass takes
    // out the inner tag, which leaves "<img src=x>" for the second pass.
    while (before != out.size()) {
        before = out.size();
        out.remove(image);
    }
    return out;
}

QString shownDescription(const QString &html)
{
    // An element left open runs to the end of the text, as a browser would read it.
    static const QRegularExpression hidden(QStringLiteral(R"(<\s*(style|script)\b[^>]*(>.*?(<\s*/\s*\1\s*>|$)|$))"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    QString out = html;
    qsizetype before = -1;
    while (before != out.size()) {
        before = out.size();
        out.remove(hidden);
    }
    return withoutImages(out);
}

QString interpolated(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // A number is written without a point only when casting it to qint64 and back leaves it
        // unchanged.
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    default:
        return QStringLiteral("[…]");
    }
}

std::optional<QString> scoreText(const QJsonValue &averageScore)
{
    if (!averageScore.isDouble())
        return std::nullopt;
    // The shortest form of the tenth is used: 85 gives "8.5" and 80 gives "8", to which ".0" is
    // added; an exponent form such as "1e-05" is left as it is.
    QString text = QString::number(averageScore.toDouble() / 10.0, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}
