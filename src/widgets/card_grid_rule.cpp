/*
 * Computes the grid column counts and tile widths from the widths the views pass in.
 */
#include "widgets/card_grid_rule.h"

#include <QtMath>
#include <algorithm>

int CardGridRule::columns(qreal innerWidth, qreal maxTileWidth, qreal spacing)
{
    if (innerWidth <= 0 || maxTileWidth + spacing <= 0)
        return 1;
    // For example, a width of 1000 with 200 + 8 gives 4.8, which rounds up to 5 columns.
    return std::max(1, static_cast<int>(std::ceil(innerWidth / (maxTileWidth + spacing))));
}

qreal CardGridRule::tileWidth(qreal innerWidth, int columns, qreal spacing)
{
    const int n = std::max(1, columns);
    // Never negative, even when the gaps alone exceed the width.
    return std::max<qreal>(0, (innerWidth - (n - 1) * spacing) / n);
}

int WaterfallColumnRule::columnCount(qreal availableWidth)
{
    return std::max(1, static_cast<int>(std::floor(availableWidth / (kMinTileWidth + kSpacing))));
}
