#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

/// Becomes `passed` once `window` has put its first frame on screen, or after a second when it
/// shows none (a hidden or minimised window): what the first frame does not need waits for it.
class AfterFirstFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool passed READ passed NOTIFY passedChanged)

public:
    static constexpr int kFallbackMs = 1000;

    explicit AfterFirstFrame(QObject *parent = nullptr);

    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    [[nodiscard]] bool passed() const { return m_passed; }

signals:
    void windowChanged();
    void passedChanged();

private:
    void pass();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swapped;
    bool m_passed = false;
};
