#pragma once
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

/// The minimum shrink of ScalableRippleTap: a press shrinks the target to 0.96 and a release
/// returns it no earlier than 200 ms after the press.
class ScalableTapRule : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The present scale of the target: 1 at rest, 0.96 while shrunk.
    Q_PROPERTY(qreal scale READ scale NOTIFY scaleChanged)

public:
    static constexpr qreal kPressedScale = 0.96;
    static constexpr int kMinimumShrinkMs = 200;
    /// Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit ScalableTapRule(QObject *parent = nullptr);

    /// Tap-down: remembers the time of the press and shrinks the target.
    Q_INVOKABLE void scaleStart();
    /// Tap-up or tap-cancel: returns the target once 200 ms have passed since the press.
    Q_INVOKABLE void scaleEnd();

    [[nodiscard]] qreal scale() const { return m_scale; }
    /// Whether a return is waiting for the rest of the 200 ms.
    [[nodiscard]] bool returnPending() const { return m_returnTimer.isActive(); }
    /// The wait of the pending return, in milliseconds (0 when none).
    [[nodiscard]] int returnDelay() const { return returnPending() ? m_returnTimer.interval() : 0; }
    /// Replaces the clock (tests).
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void scaleChanged();

private:
    void setScale(qreal scale);

    Clock m_clock;
    QTimer m_returnTimer;
    qint64 m_pressedAt = 0;
    qreal m_scale = 1.0;
};
