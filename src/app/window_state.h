#pragma once
#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

/// The main window's size: 1280×800 (or the screen, when smaller) on a first start, the last
/// size afterwards.
class WindowState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int initialWidth READ initialWidth CONSTANT)
    Q_PROPERTY(int initialHeight READ initialHeight CONSTANT)

public:
    explicit WindowState(QObject *parent = nullptr);
    [[nodiscard]] int initialWidth() const { return m_initial.width(); }
    [[nodiscard]] int initialHeight() const { return m_initial.height(); }
    /// Remembers the size for the next start.
    Q_INVOKABLE void save(int width, int height);
    /// The size for a first start on a screen with the given available size.
    [[nodiscard]] static QSize firstStartSize(const QSize &available);

private:
    QSize m_initial;
};
