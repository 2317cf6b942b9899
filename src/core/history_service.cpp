/*
 * Keeps the watch history as a JSON array text in the preferences store. Reads decode the whole
 * text and throw KetraError on any fault of shape. addHistory reads the list, drops entries with
 * the same id, appends the record, writes the compact text back and then waits for the store to
 * persist. Position lookups compare ids by their text form, so the number 42 and the text "42"
 * match there, although addHistory treats them as different ids.
 */
#include "core/history_service.h"
#include "core/guard.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"

#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace {
const QString kKey = QStringLiteral("history");

QJsonArray decode(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Parse errors and a wrong shape throw instead of answering an empty list, so addHistory never
    // overwrites a stored text it could not read.
    if (error.error != QJsonParseError::NoError)
        throw KetraError(QStringLiteral("FormatException: history is no JSON: ") + error.errorString());
    if (!doc.isArray())
        throw KetraError(QStringLiteral("type error: history is not a list"));
    const QJsonArray list = doc.array();
    for (const QJsonValue &entry : list) {
        if (!entry.isObject())
            throw KetraError(QStringLiteral("type error: a history entry is not a map"));
    }
    return list;
}
}

QJsonArray HistoryService::getHistory()
{
    const QJsonValue stored = Instances::sp()->value(kKey);
    if (stored.isUndefined())
        return {};
    if (!stored.isString())
        throw KetraError(QStringLiteral("type error: history is not a text"));
    return decode(stored.toString());
}

QCoro::Task<> HistoryService::addHistory(QJsonObject record)
{
    QJsonArray list = getHistory();
    const QJsonValue id = record.value(QStringLiteral("id"));
    // Walking backwards keeps the remaining indexes valid after each removeAt, and every duplicate
    // is removed, not only the first.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).toObject().value(QStringLiteral("id")) == id)
            list.removeAt(i);
    }
    list.append(record);
    const QString text = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    Instances::sp()->setValue(kKey, text);
    co_await Instances::sp()->persisted();
}

int HistoryService::getHistoryPositionById(const QString &id)
{
    QJsonArray list;
    try {
        list = getHistory();
    } catch (const KetraError &e) {
        qCWarning(lcPlayer).noquote() << "history unreadable, starting without it:" << e.what();
        return 0;
    }
    for (const QJsonValue &entry : std::as_const(list)) {
        const QJsonObject object = entry.toObject();
        if (idText(object.value(QStringLiteral("id"))) != id)
            continue;
        const QJsonValue position = object.value(QStringLiteral("position"));
        // The NaN fallback makes a missing or non-number position fail the integer check. 12.0
        // gives 12, while 12.5 answers 0.
        const double number = position.toDouble(std::nan(""));
        if (!position.isDouble() || number != std::floor(number)) {
            qCWarning(lcPlayer) << "history entry of" << id << "has no integer position";
            return 0;
        }
        return int(number);
    }
    return 0;
}

QString HistoryService::idText(const QJsonValue &id)
{
    switch (id.type()) {
    case QJsonValue::Double: {
        const double number = id.toDouble();
        // Integral values below 9e15 in magnitude are written without a point, so 42.0 gives "42".
        // Larger or fractional values use the shortest "g" form, so 1e16 gives "1e+16".
        if (number == std::floor(number) && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return id.toString();
    case QJsonValue::Bool:
        return id.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, arrays, objects and undefined all give "null", so such ids match one another in the
    // text lookup.
    default:
        return QStringLiteral("null");
    }
}
