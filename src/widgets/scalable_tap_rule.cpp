/*
 * Shrinks a target on press and restores it on release, but never sooner than kMinimumShrinkMs
 * after the press. A release that comes early starts a single-shot timer for the remaining time,
 * and its timeout restores scale 1. Time comes from a replaceable clock, by default one monotonic
 * timer started on first use.
 */
#include "widgets/scalable_tap_rule.h"

#include <QElapsedTimer>

namespace {
qint64 monotonicMs()
{
    // The lambda runs once, so every rule shares this one started timer, and times from different
    // instances can be compared.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
}

ScalableTapRule::ScalableTapRule(QObject *parent)
    : QObject(parent)
    , m_clock(monotonicMs)
{
    m_returnTimer.setSingleShot(true);
    connect(&m_returnTimer, &QTimer::timeout, this, [this] { setScale(1.0); });
}

void ScalableTapRule::scaleStart()
{
    // A new press owns the target: an earlier release still waiting must not undo this shrink.
    m_returnTimer.stop();
    m_pressedAt = m_clock();
    setScale(kPressedScale);
}

void ScalableTapRule::scaleEnd()
{
    const qint64 held = m_clock() - m_pressedAt;
    if (held >= kMinimumShrinkMs) {
        m_returnTimer.stop();
        setScale(1.0);
        return;
    }
    // Example: a release 150 ms after the press makes the timer wait the last 50 ms.
    m_returnTimer.start(static_cast<int>(kMinimumShrinkMs - held));
}

void ScalableTapRule::setScale(qreal scale)
{
    if (qFuzzyCompare(m_scale, scale))
        return;
    m_scale = scale;
    emit scaleChanged();
}
