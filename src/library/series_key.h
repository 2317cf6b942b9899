#pragma once
#include "library/release_name.h"

#include <QString>

/// A title folded for comparison: lower case, letters and digits only, single spaces.
[[nodiscard]] QString foldedTitle(QStringView title);

/// The series a file belongs to: its folded title, season and year ("glass garden|2|2021").
/// Files without a title have an empty key.
[[nodiscard]] QString seriesKey(const ReleaseName &name);
