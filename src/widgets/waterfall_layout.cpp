/*
 * Lays its children out as a masonry grid during polish. A polish is scheduled when a child is
 * added or removed, when a child's height or visibility changes, or when the width changes.
 * updatePolish then recomputes the column count, gives each child the column width, and asks the
 * static place for each child's column and y. The lowest bottom of any child becomes the implicit
 * height.
 */
#include "widgets/waterfall_layout.h"
#include "widgets/card_grid_rule.h"

#include <algorithm>

WaterfallLayout::WaterfallLayout(QQuickItem *parent)
    : QQuickItem(parent)
{
}

QList<WaterfallLayout::Slot> WaterfallLayout::place(const QList<qreal> &heights, int columns, qreal spacing)
{
    // There is always at least one column, even for a count of 0 or less, and each column's bottom
    // starts at 0.
    QList<qreal> bottoms(std::max(1, columns), 0);
    QList<bool> used(bottoms.size(), false);
    QList<Slot> placed;
    placed.reserve(heights.size());
    for (qreal height : heights) {
        // min_element returns the first of equal minima, so ties go to the leftmost column.
        const auto shortest = std::min_element(bottoms.cbegin(), bottoms.cend());
        const int column = int(shortest - bottoms.cbegin());
        // A hidden or zero-height item sits at the shortest column's bottom and leaves that bottom
        // unchanged, so it takes no room.
        if (height <= 0) {
            placed.append({column, *shortest});
            continue;
        }
        // Spacing goes only between items in a column. With spacing 8, heights 100 and 50 in one
        // column get y 0 and 108.
        const qreal y = used[column] ? bottoms[column] + spacing : 0;
        placed.append({column, y});
        bottoms[column] = y + height;
        used[column] = true;
    }
    return placed;
}

void WaterfallLayout::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange)
        watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        polish();
    QQuickItem::itemChange(change, data);
}

void WaterfallLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void WaterfallLayout::watch(QQuickItem *child)
{
    // Each added child gets these connections, because a change of its height or visibility shifts
    // the bottoms of the columns below it.
    connect(child, &QQuickItem::heightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void WaterfallLayout::updatePolish()
{
    const int columns = WaterfallColumnRule::columnCount(width());
    if (columns != m_columns) {
        m_columns = columns;
        emit columnsChanged();
    }
    const qreal spacing = WaterfallColumnRule::kSpacing;
    // The width must be set before the heights are read, since a child's height may follow its
    // width.
    const qreal columnWidth = CardGridRule::tileWidth(width(), columns, spacing);
    const QList<QQuickItem *> children = childItems();
    QList<qreal> heights;
    for (QQuickItem *child : children) {
        child->setWidth(columnWidth);
        heights.append(child->isVisible() ? child->height() : 0);
    }
    const QList<Slot> placed = place(heights, columns, spacing);
    qreal bottom = 0;
    for (qsizetype i = 0; i < children.size(); ++i) {
        children[i]->setPosition({placed[i].column * (columnWidth + spacing), placed[i].y});
        // Hidden children have height 0 in heights, so they add nothing below their y.
        bottom = std::max(bottom, placed[i].y + std::max<qreal>(0, heights[i]));
    }
    setImplicitHeight(bottom);
}
