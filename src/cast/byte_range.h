#pragma once
#include <QByteArray>
#include <optional>

/// One byte range of a resource, both ends included.
struct ByteRange {
    qint64 first = 0;
    qint64 last = 0;
    [[nodiscard]] qint64 length() const { return last - first + 1; }
    friend bool operator==(const ByteRange &, const ByteRange &) = default;
};

/// What a Range header asks of a resource of `size` bytes.
struct RangeAsk {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    ByteRange range;
};

/// Reads a Range header ("bytes=0-99", "bytes=100-", "bytes=-50") against `size`. An empty,
/// malformed or multi-range header asks for the whole resource, as a server may answer it.
[[nodiscard]] RangeAsk readRange(const QByteArray &header, qint64 size);
