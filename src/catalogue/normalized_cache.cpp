#include "catalogue/normalized_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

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

// Whether two values merge field by field: plain objects, no references.
bool mergeable(const QJsonValue &older, const QJsonValue &newer)
{
    return older.isObject() && newer.isObject() && !isRef(older) && !isRef(newer);
}

// Whether merging `older` into `newer` leaves `newer` as it is: it has every field of the older,
// and so on down the objects that merge. The usual case: an answer to the same selection again.
bool covers(const QJsonObject &newer, const QJsonObject &older)
{
    for (auto it = older.begin(); it != older.end(); ++it) {
        const auto found = newer.constFind(it.key());
        if (found == newer.constEnd())
            return false;
        if (mergeable(it.value(), *found) && !covers(found->toObject(), it.value().toObject()))
            return false;
    }
    return true;
}

// A newer value over an older one: objects kept inside a record merge field by field, so that
// answers selecting different fields of the same object add up; everything else is replaced.
QJsonValue merged(const QJsonValue &older, const QJsonValue &newer)
{
    if (!mergeable(older, newer))
        return newer;
    const QJsonObject previous = older.toObject();
    QJsonObject result = newer.toObject();
    if (covers(result, previous))
        return result;
    for (auto it = previous.begin(); it != previous.end(); ++it) {
        const auto found = result.constFind(it.key());
        if (found == result.constEnd())
            result.insert(it.key(), it.value());
        else if (mergeable(it.value(), *found))
            result.insert(it.key(), merged(it.value(), *found));
    }
    return result;
}

QJsonObject mergedFields(const QJsonObject &older, const QJsonObject &newer)
{
    return merged(older, newer).toObject();
}

// Storage keys by field, computed once per read or write: the variables do not change meanwhile.
class StorageKeys
{
public:
    // How a selection set's stored keys and answer keys differ: how many distinct keys of each,
    // and the keys that only one side has (arguments, aliased names).
    struct Plan {
        qsizetype storedFields = 0;
        qsizetype answeredFields = 0;
        QStringList storedOnly;
        QStringList answeredOnly;
    };

    explicit StorageKeys(const QJsonObject &variables)
        : m_variables(variables)
    {
    }

    const QString &of(const Field &field)
    {
        if (field.arguments.empty())
            return field.name;
        auto it = m_keys.find(&field);
        if (it == m_keys.end())
            it = m_keys.insert(&field, NormalizedCache::storageKey(field, m_variables));
        return *it;
    }

    const Plan &planOf(const std::vector<Field> &selections)
    {
        if (auto it = m_plans.constFind(&selections); it != m_plans.constEnd())
            return *it;
        QSet<QString> stored;
        QSet<QString> answered;
        for (const Field &field : selections) {
            stored.insert(of(field));
            answered.insert(field.responseKey());
        }
        Plan plan{stored.size(), answered.size(), {}, {}};
        for (const QString &key : std::as_const(stored)) {
            if (!answered.contains(key))
                plan.storedOnly.append(key);
        }
        for (const QString &key : std::as_const(answered)) {
            if (!stored.contains(key))
                plan.answeredOnly.append(key);
        }
        return *m_plans.insert(&selections, plan);
    }

private:
    const QJsonObject &m_variables;
    QHash<const Field *, QString> m_keys;
    QHash<const std::vector<Field> *, Plan> m_plans;
};

// Whether a stored object holds exactly the selected plain leaves under their own names, so
// that it is the answer as it stands.
bool servesAsIs(const std::vector<Field> &selections, const QJsonObject &stored)
{
    if (stored.size() != qsizetype(selections.size()))
        return false;
    for (const Field &field : selections) {
        if (!field.selections.empty() || !field.alias.isEmpty() || !field.arguments.empty() || !stored.contains(field.name))
            return false;
    }
    return true;
}

class Reader
{
public:
    Reader(RecordSource &source, const QJsonObject &variables)
        : m_source(source)
        , m_keys(variables)
    {
    }

    const QString &keyOf(const Field &field) { return m_keys.of(field); }

    std::optional<QJsonObject> object(const std::vector<Field> &selections, const QJsonObject &stored)
    {
        if (servesAsIs(selections, stored))
            return stored;
        const StorageKeys::Plan &plan = m_keys.planOf(selections);
        if (stored.size() == plan.storedFields)
            return patched(selections, plan, stored);
        QJsonObject out;
        for (const Field &field : selections) {
            const auto value = this->value(field, stored.value(m_keys.of(field)), 0);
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
    // A stored object that holds exactly the selected fields becomes the answer by changing
    // only the fields that differ from their stored form, which is far cheaper than building
    // it anew.
    std::optional<QJsonObject> patched(const std::vector<Field> &selections, const StorageKeys::Plan &plan,
                                       const QJsonObject &stored)
    {
        QJsonObject out = stored;
        for (const Field &field : selections) {
            const QString &key = m_keys.of(field);
            const QJsonValue storedValue = stored.value(key);
            if (field.selections.empty() && field.responseKey() == key) {
                if (storedValue.isUndefined())
                    return std::nullopt;
                continue;
            }
            const auto value = this->value(field, storedValue, 0);
            if (!value)
                return std::nullopt;
            out.insert(field.responseKey(), *value);
        }
        for (const QString &key : plan.storedOnly)
            out.remove(key);
        return out;
    }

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
    StorageKeys m_keys;
};

class Writer
{
public:
    Writer(RecordSource &source, const QJsonObject &variables, qint64 now)
        : m_source(source)
        , m_keys(variables)
        , m_now(now)
    {
    }

    QHash<QString, CacheRecord> &records() { return m_records; }
    const QString &keyOf(const Field &field) { return m_keys.of(field); }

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

    // Merges the answer's records into the stored ones.
    void mergeStored()
    {
        const QHash<QString, CacheRecord> stored = m_source.records(m_objects);
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            CacheRecord &record = m_records[it.key()];
            record.fields = mergedFields(it->fields, record.fields);
        }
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
        const auto fields = storedFields(selections, object);
        if (!fields)
            return std::nullopt;
        const QString identity = identityOf(object);
        if (identity.isEmpty())
            return *fields;
        // The stored record joins in at the end, fetched with all others at once.
        if (auto it = m_records.find(identity); it != m_records.end()) {
            it->fields = mergedFields(it->fields, *fields);
        } else {
            m_records.insert(identity, CacheRecord{*fields, m_now});
            m_objects.append(identity);
        }
        return QJsonObject{{kRef, identity}};
    }

    // An answer's object as it is stored: by storage keys, with references for the objects
    // that are records of their own.
    std::optional<QJsonObject> storedFields(const std::vector<Field> &selections, const QJsonObject &object)
    {
        // A copy: reading nested selections adds plans, which can move the ones already made.
        const StorageKeys::Plan plan = m_keys.planOf(selections);
        const auto count = qsizetype(selections.size());
        if (plan.storedFields == count && plan.answeredFields == count && object.size() == count)
            return patched(selections, plan, object);
        QJsonObject fields;
        for (const Field &field : selections) {
            const auto it = object.constFind(field.responseKey());
            if (it == object.constEnd())
                return std::nullopt;
            const auto normalized = value(field, *it, 0);
            if (!normalized)
                return std::nullopt;
            const QString &key = m_keys.of(field);
            const auto existing = fields.constFind(key);
            fields.insert(key, existing == fields.constEnd() ? *normalized : merged(*existing, *normalized));
        }
        return fields;
    }

    // An object whose fields are each selected once becomes its stored form by changing only
    // what differs (references, renamed keys), which is far cheaper than building it anew.
    std::optional<QJsonObject> patched(const std::vector<Field> &selections, const StorageKeys::Plan &plan,
                                       const QJsonObject &object)
    {
        QJsonObject fields = object;
        for (const Field &field : selections) {
            const auto it = object.constFind(field.responseKey());
            if (it == object.constEnd())
                return std::nullopt;
            const QString &key = m_keys.of(field);
            const QJsonValue answered = *it;
            const auto normalized = value(field, answered, 0);
            if (!normalized)
                return std::nullopt;
            if (key != field.responseKey() || (!field.selections.empty() && *normalized != answered))
                fields.insert(key, *normalized);
        }
        for (const QString &key : plan.answeredOnly)
            fields.remove(key);
        return fields;
    }

    RecordSource &m_source;
    StorageKeys m_keys;
    qint64 m_now;
    QHash<QString, CacheRecord> m_records;
    QStringList m_objects;  // the keys of the answer's records other than root fields
};

}

std::optional<CacheRecord> MemoryRecords::record(const QString &key)
{
    if (auto it = m_records.constFind(key); it != m_records.constEnd())
        return *it;
    return std::nullopt;
}

QHash<QString, CacheRecord> RecordSource::records(const QStringList &keys)
{
    QHash<QString, CacheRecord> found;
    for (const QString &key : keys) {
        if (auto record = this->record(key))
            found.insert(key, *record);
    }
    return found;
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
    QStringList rootKeys;
    for (const Field &field : operation.selections) {
        if (field.name != kTypename)
            rootKeys.append(rootKey(reader.keyOf(field)));
    }
    m_source.prefetch(rootKeys);
    QJsonObject data;
    for (const Field &field : operation.selections) {
        if (field.name == kTypename) {
            data.insert(field.responseKey(), GraphQL::rootTypeName(operation.kind));
            continue;
        }
        const auto record = m_source.record(rootKey(reader.keyOf(field)));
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
    // A mutation's answer is split like a query's: the objects it returns update the cache.
    if (operation.kind == Operation::Kind::Subscription)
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
        const QString key = rootKey(writer.keyOf(field));
        const auto stored = writer.current(key);
        const bool fresh = stored && now - stored->writtenAt <= m_maxAgeMs && stored->writtenAt - now <= kClockSlackMs;
        CacheRecord record{QJsonObject{{kValue, fresh ? merged(stored->fields.value(kValue), *value) : *value}},
                           fresh ? stored->writtenAt : now};
        writer.records().insert(key, record);
    }
    writer.mergeStored();
    return writer.records();
}
