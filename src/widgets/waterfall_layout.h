#pragma once
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

/// A masonry grid: its children, in order, each go into the column that is shortest at that
/// moment. The column count follows WaterfallColumnRule for the item's width; the columns share
/// the width left after the gaps. Hidden children and children of height 0 take no room.
class WaterfallLayout : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    /// The number of columns for the present width.
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)

public:
    struct Slot {
        int column = 0;
        qreal y = 0;
    };

    explicit WaterfallLayout(QQuickItem *parent = nullptr);

    [[nodiscard]] int columns() const { return m_columns; }

    /// Where items of these heights go, in order: each into the shortest column so far (the
    /// leftmost of equals), `spacing` below the item above it. Heights of 0 or less get no room.
    [[nodiscard]] static QList<Slot> place(const QList<qreal> &heights, int columns, qreal spacing);

signals:
    void columnsChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem *child);

    int m_columns = 1;
};
