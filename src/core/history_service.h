#pragma once
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// The watch history: the last chosen episode of each anime played, kept as compact JSON text
/// under "history" in the preferences store. Unique by "id" (JSON type and value), the entry
/// written last is the last element.
class HistoryService
{
public:
    HistoryService() = delete;

    /// The stored entries; empty when the key is absent. Throws KetraError when the stored text
    /// is not a JSON array of objects.
    [[nodiscard]] static QJsonArray getHistory();
    /// Replaces the entry of the record's "id" (or adds it) at the end, and completes once the
    /// store has persisted it. An unreadable stored text is left untouched: this throws instead.
    static QCoro::Task<> addHistory(QJsonObject record);
    /// The "position" of the first entry whose "id" has the text form `id`; 0 when there is none
    /// or when the stored history cannot be read (logged).
    [[nodiscard]] static int getHistoryPositionById(const QString &id);

    /// The text form of an id: a number in decimal, a text as it is.
    [[nodiscard]] static QString idText(const QJsonValue &id);
};
