/*
 * Maps a carousel page's distance from the centre to a scale through a fixed ease-out curve.
 */
#include "widgets/carousel_rule.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>
#include <cmath>

qreal CarouselRule::scale(qreal offset, qreal enlargeFactor)
{
    static const QEasingCurve easeOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    // For example, offset 1 at factor 0.3 gives a ratio of 0.7 before easing; offsets beyond
    // 1/factor clamp to 0.
    const qreal ratio = std::clamp(1 - std::abs(offset) * enlargeFactor, 0.0, 1.0);
    return easeOut.valueForProgress(ratio);
}
