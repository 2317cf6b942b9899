#include "catalogue/normalized_cache.h"

#include <QJsonArray>
#include <QJsonDocument>

using GraphQL::Field;
using GraphQL::Operation;

namespace {

const QString kRootPrefix = QStringLiteral("ROOT_QUERY.");
const QString kValue = QStringLiteral("value");
const QString kRef = QStringLiteral("__ref");
const QString kTypename = QStringLiteral("__typename");
const QString kId = QStringLiteral("id");

// Lists of objects nest a few levels at most; deeper data is a malformed answer.
constexpr int kMaxListDepth = 8;
// A record written this far in the future comes from a clock that was set back.
constexpr qint64 kClockSlackMs = 60 * 1000;

bool isRef(const QJsonValue &value)
{
    return value.isObject() && value.toObject().contains(kRef);
}

// An object's identity "Type:id", or an empty text when it has none.
QString identityOf(const QJsonObject &object)
{
    const QJsonValue type = object.value(kTypename);
    const QJsonValue id = object.value(kId);
    if (!type.isString() || type.toString().isEmpty())
        return {};
    if (id.isString())
        return type.toString() + u':' + id.toString();
    if (id.isDouble()) {
        const double number = id.toDouble();
        const qint64 whole = id.toInteger();
        return type.toString() + u':' + (double(whole) == number ? QString::number(whole) : QString::number(number, 'g', 17));
    }
    return {};
}

// A newer value over an older one: objects kept inside a record merge field by field, so that
// answers selecting different fields of the same object add up; everything else is replaced.
QJsonValue merged(const QJsonValue &older, const QJsonValue &newer)
{
    if (!older.isObject() || !newer.isObject() || isRef(older) || isRef(newer))
        return newer;
    QJsonObject result = older.toObject();
    const QJsonObject incoming = newer.toObject();
    for (auto it = incoming.begin(); it != incoming.end(); ++it)
        result.insert(it.key(), merged(result.value(it.key()), it.value()));
    return result;
}

QJsonObject mergedFields(const QJsonObject &older, const QJsonObject &newer)
{
    return merged(older, newer).toObject();
}

class Reader
{
public:
    Reader(RecordSource &source, const QJsonObject &variables)
        : m_source(source)
        , m_variables(variables)
    {
    }

    std::optional<QJsonObject> object(const std::vector<Field> &selections, const QJsonObject &stored)
    {
        QJsonObject out;
        for (const Field &field : selections) {
            const auto value = this->value(field, stored.value(NormalizedCache::storageKey(field, m_variables)), 0);
            if (!value)
                return std::nullopt;
            out.insert(field.responseKey(), *value);
        }
        return out;
    }

    std::optional<QJsonValue> value(const Field &field, const QJsonValue &stored, int listDepth)
    {
        if (stored.isUndefined())
            return std::nullopt;
        if (field.selections.empty() || stored.isNull())
            return stored;
        if (stored.isArray())
            return list(field, stored.toArray(), listDepth);
        if (!stored.isObject())
            return std::nullopt;
        const QJsonObject object = stored.toObject();
        if (!object.contains(kRef))
            return this->object(field.selections, object);
        const auto record = m_source.record(object.value(kRef).toString());
        if (!record)
            return std::nullopt;
        return this->object(field.selections, record->fields);
    }

private:
    std::optional<QJsonValue> list(const Field &field, const QJsonArray &stored, int listDepth)
    {
        if (listDepth >= kMaxListDepth)
            return std::nullopt;
        QJsonArray out;
        for (const QJsonValue &item : stored) {
            const auto value = this->value(field, item, listDepth + 1);
            if (!value)
                return std::nullopt;
            out.append(*value);
        }
        return out;
    }

    RecordSource &m_source;
    const QJsonObject &m_variables;
};

class Writer
{
public:
    Writer(RecordSource &source, const QJsonObject &variables, qint64 now)
        : m_source(source)
        , m_variables(variables)
        , m_now(now)
    {
    }

    QHash<QString, CacheRecord> &records() { return m_records; }

    std::optional<QJsonValue> value(const Field &field, const QJsonValue &value, int listDepth)
    {
        if (field.selections.empty() || value.isNull())
            return value;
        if (value.isArray())
            return list(field, value.toArray(), listDepth);
        if (!value.isObject())
            return std::nullopt;
        return object(field.selections, value.toObject());
    }

    // The current record under `key`: what this answer wrote already, else the stored one.
    std::optional<CacheRecord> current(const QString &key)
    {
        if (auto it = m_records.constFind(key); it != m_records.constEnd())
            return *it;
        return m_source.record(key);
    }

private:
    std::optional<QJsonValue> list(const Field &field, const QJsonArray &items, int listDepth)
    {
        if (listDepth >= kMaxListDepth)
            return std::nullopt;
        QJsonArray out;
        for (const QJsonValue &item : items) {
            const auto normalized = value(field, item, listDepth + 1);
            if (!normalized)
                return std::nullopt;
            out.append(*normalized);
        }
        return out;
    }

    std::optional<QJsonValue> object(const std::vector<Field> &selections, const QJsonObject &object)
    {
        QJsonObject fields;
        for (const Field &field : selections) {
            const auto it = object.constFind(field.responseKey());
            if (it == object.constEnd())
                return std::nullopt;
            const auto normalized = value(field, *it, 0);
            if (!normalized)
                return std::nullopt;
            const QString key = NormalizedCache::storageKey(field, m_variables);
            fields.insert(key, merged(fields.value(key), *normalized));
        }
        const QString identity = identityOf(object);
        if (identity.isEmpty())
            return fields;
        const auto stored = current(identity);
        m_records.insert(identity, CacheRecord{stored ? mergedFields(stored->fields, fields) : fields, m_now});
        return QJsonObject{{kRef, identity}};
    }

    RecordSource &m_source;
    const QJsonObject &m_variables;
    qint64 m_now;
    QHash<QString, CacheRecord> m_records;
};

}

std::optional<CacheRecord> MemoryRecords::record(const QString &key)
{
    if (auto it = m_records.constFind(key); it != m_records.constEnd())
        return *it;
    return std::nullopt;
}

void MemoryRecords::write(const QHash<QString, CacheRecord> &records)
{
    for (auto it = records.begin(); it != records.end(); ++it)
        m_records.insert(it.key(), it.value());
}

NormalizedCache::NormalizedCache(RecordSource &source, qint64 maxAgeMs)
    : m_source(source)
    , m_maxAgeMs(maxAgeMs)
{
}

QString NormalizedCache::storageKey(const Field &field, const QJsonObject &variables)
{
    if (field.arguments.empty())
        return field.name;
    const QJsonObject arguments = GraphQL::resolveArguments(field, variables);
    if (arguments.isEmpty())
        return field.name;
    return field.name + u'(' + QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)) + u')';
}

QString NormalizedCache::rootKey(const QString &storageKey)
{
    return kRootPrefix + storageKey;
}

bool NormalizedCache::isRootKey(const QString &key)
{
    return key.startsWith(kRootPrefix);
}

std::optional<QJsonObject> NormalizedCache::read(const Operation &operation, const QJsonObject &variables, qint64 now) const
{
    if (operation.kind != Operation::Kind::Query)
        return std::nullopt;
    Reader reader(m_source, variables);
    QJsonObject data;
    for (const Field &field : operation.selections) {
        if (field.name == kTypename) {
            data.insert(field.responseKey(), GraphQL::rootTypeName(operation.kind));
            continue;
        }
        const auto record = m_source.record(rootKey(storageKey(field, variables)));
        if (!record || now - record->writtenAt > m_maxAgeMs || record->writtenAt - now > kClockSlackMs)
            return std::nullopt;
        const auto value = reader.value(field, record->fields.value(kValue), 0);
        if (!value)
            return std::nullopt;
        data.insert(field.responseKey(), *value);
    }
    return data;
}

std::optional<QHash<QString, CacheRecord>> NormalizedCache::normalize(const Operation &operation,
                                                                      const QJsonObject &variables,
                                                                      const QJsonObject &data, qint64 now) const
{
    if (operation.kind != Operation::Kind::Query)
        return std::nullopt;
    Writer writer(m_source, variables, now);
    for (const Field &field : operation.selections) {
        const auto it = data.constFind(field.responseKey());
        if (it == data.constEnd())
            return std::nullopt;
        if (field.name == kTypename)
            continue;
        const auto value = writer.value(field, *it, 0);
        if (!value)
            return std::nullopt;
        // A root field merges into a fresh stored one and keeps that one's age, so that no
        // part of it outlives the maximum age; an expired one is replaced.
        const QString key = rootKey(storageKey(field, variables));
        const auto stored = writer.current(key);
        const bool fresh = stored && now - stored->writtenAt <= m_maxAgeMs && stored->writtenAt - now <= kClockSlackMs;
        CacheRecord record{QJsonObject{{kValue, fresh ? merged(stored->fields.value(kValue), *value) : *value}},
                           fresh ? stored->writtenAt : now};
        writer.records().insert(key, record);
    }
    return writer.records();
}
