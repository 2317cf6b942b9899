/*
 * Turns one HTTP Range header into a byte range within a resource of known size. The end is
 * clamped to the last byte, and anything it cannot read becomes a request for the whole resource.
 */
#include "cast/byte_range.h"

namespace {
// Accepts only an unsigned decimal. Empty, negative, plus-signed or non-numeric text gives
// nothing.
std::optional<qint64> number(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 && !text.startsWith('+') ? std::optional(value) : std::nullopt;
}
}

RangeAsk readRange(const QByteArray &header, qint64 size)
{
    const QByteArray text = header.trimmed();
    // Only a single bytes range is read. A comma-separated list falls back to the whole resource.
    if (!text.startsWith("bytes=") || text.contains(','))
        return {};
    const QByteArray spec = text.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return {};
    const QByteArray head = spec.left(dash).trimmed();
    const QByteArray tail = spec.mid(dash + 1).trimmed();
    if (head.isEmpty()) {
        const auto suffix = number(tail);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return {RangeAsk::Kind::Unsatisfiable, {}};
        // Suffix form: 'bytes=-50' on 1000 bytes gives 950-999. A suffix longer than the resource,
        // such as '-2000', starts at 0.
        return {RangeAsk::Kind::Part, {qMax<qint64>(0, size - *suffix), size - 1}};
    }
    const auto first = number(head);
    if (!first)
        return {};
    // An open end runs to the last byte; a start past it is unsatisfiable either way.
    const auto last = tail.isEmpty() ? std::optional(qMax(*first, size - 1)) : number(tail);
    if (!last || *last < *first)
        return {};
    if (*first >= size)
        return {RangeAsk::Kind::Unsatisfiable, {}};
    // An end past the resource is clamped: 'bytes=0-5000' on 1000 bytes gives 0-999.
    return {RangeAsk::Kind::Part, {*first, qMin(*last, size - 1)}};
}
