#pragma once
#include <QString>

/// The "H+:MM:SS[.F]" times of AVTransport.
namespace UpnpTime {
/// Milliseconds of a time; -1 for "NOT_IMPLEMENTED", an empty text or anything malformed.
[[nodiscard]] qint64 parse(const QString &text);
/// "H:MM:SS" of whole seconds (negative counts as 0).
[[nodiscard]] QString format(qint64 milliseconds);
}
