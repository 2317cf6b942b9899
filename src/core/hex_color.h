#pragma once
#include <QString>
#include <stdexcept>

namespace HexColor {
/// Colour from a hex text: 6 or 7 characters get an opaque "ff" alpha; one leading "#" is dropped.
/// Throws std::invalid_argument when the result is not hexadecimal.
[[nodiscard]] quint32 fromHex(const QString &text);
}
