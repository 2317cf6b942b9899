#pragma once
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

/// The seconds counted down at the end of an episode before the next one starts.
class NextEpisodeCountdown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player controller")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    /// Whole seconds left, shown by the overlay.
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)

public:
    explicit NextEpisodeCountdown(QObject *parent = nullptr);

    [[nodiscard]] bool active() const { return m_secondsLeft > 0; }
    [[nodiscard]] int secondsLeft() const { return m_secondsLeft; }
    /// Starts counting `seconds` down; `elapsed` follows when it reaches 0.
    void start(int seconds);
    /// Stops counting without `elapsed`.
    Q_INVOKABLE void cancel();
    /// How long each counted second lasts: a second, shorter in tests.
    void setTickInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }

signals:
    void changed();
    void elapsed();

private:
    void tick();

    int m_secondsLeft = 0;
    QTimer m_timer;
};
