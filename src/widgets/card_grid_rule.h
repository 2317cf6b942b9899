#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The column rules of the card grids: as many columns as needed so that no tile is wider than
/// the grid's maximum, tiles sharing the width left after the gaps.
class CardGridRule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The home grid: tiles at most 200 wide, width 1.3 × height.
    Q_PROPERTY(qreal homeMaxTileWidth READ homeMaxTileWidth CONSTANT)
    Q_PROPERTY(qreal homeAspectRatio READ homeAspectRatio CONSTANT)
    /// The season and search grid (`buildList`): tiles at most 150 wide, width 0.56 × height.
    Q_PROPERTY(qreal seasonMaxTileWidth READ seasonMaxTileWidth CONSTANT)
    Q_PROPERTY(qreal seasonAspectRatio READ seasonAspectRatio CONSTANT)
    Q_PROPERTY(qreal spacing READ spacing CONSTANT)

public:
    static constexpr qreal kHomeMaxTileWidth = 200;
    static constexpr qreal kHomeAspectRatio = 1.3;
    static constexpr qreal kSeasonMaxTileWidth = 150;
    static constexpr qreal kSeasonAspectRatio = 0.56;
    static constexpr qreal kSpacing = 8;

    using QObject::QObject;

    /// Inner width ÷ (maximum tile width + spacing), rounded up, at least 1.
    Q_INVOKABLE static int columns(qreal innerWidth, qreal maxTileWidth, qreal spacing = kSpacing);
    /// The width of one tile when `columns` tiles share `innerWidth` with `spacing` between them.
    Q_INVOKABLE static qreal tileWidth(qreal innerWidth, int columns, qreal spacing = kSpacing);
    Q_INVOKABLE static int homeColumns(qreal innerWidth) { return columns(innerWidth, kHomeMaxTileWidth); }
    Q_INVOKABLE static int seasonColumns(qreal innerWidth) { return columns(innerWidth, kSeasonMaxTileWidth); }

    [[nodiscard]] qreal homeMaxTileWidth() const { return kHomeMaxTileWidth; }
    [[nodiscard]] qreal homeAspectRatio() const { return kHomeAspectRatio; }
    [[nodiscard]] qreal seasonMaxTileWidth() const { return kSeasonMaxTileWidth; }
    [[nodiscard]] qreal seasonAspectRatio() const { return kSeasonAspectRatio; }
    [[nodiscard]] qreal spacing() const { return kSpacing; }
};

/// The column rule of the detail page's waterfall grid: tiles at least 400 wide, 4 apart.
class WaterfallColumnRule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qreal kMinTileWidth = 400;
    static constexpr qreal kSpacing = 4;

    using QObject::QObject;

    /// Available width ÷ 404, rounded down, at least 1.
    Q_INVOKABLE static int columnCount(qreal availableWidth);
};
