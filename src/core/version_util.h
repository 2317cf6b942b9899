#pragma once
#include <QString>

namespace VersionManager {
/// 1 when `a` is the newer dot-separated version, -1 when `b` is, 0 when equal (equal texts are
/// not parsed). Throws std::invalid_argument for a part that is not a decimal integer.
[[nodiscard]] int compare(const QString &a, const QString &b);
/// A decimal integer, or std::invalid_argument naming the text.
[[nodiscard]] int parseInteger(const QString &text);
}
