#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The carousel's scale strategy: the centred page at full size, the others smaller by their
/// distance from the centre.
class CarouselRule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qreal kEnlargeFactor = 0.3;

    using QObject::QObject;

    /// The scale of a page `offset` pages from the centre: 1 − |offset| × factor, held in 0..1
    /// and eased out (cubic 0, 0, 0.58, 1).
    Q_INVOKABLE static qreal scale(qreal offset, qreal enlargeFactor = kEnlargeFactor);
};
