#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The toasts of the window. The overlay view listens; only one toast shows at a time.
class Toasts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Toasts *instance();
    static Toasts *create(class QQmlEngine *, class QJSEngine *);

    /// The system's own toast, in the primary colour.
    Q_INVOKABLE void showPrimary(const QString &message);
    /// The overlay's plain toast.
    Q_INVOKABLE void showPlain(const QString &message);
    /// The message shown last (tests and diagnostics).
    [[nodiscard]] QString lastMessage() const { return m_last; }

signals:
    void primaryRequested(const QString &message);
    void plainRequested(const QString &message);

private:
    // Not default-constructible from outside, so that QML takes the one instance from create().
    Toasts() = default;
    QString m_last;
};

/// Shows `message` as the system's toast; returns at once.
void showPrimaryToast(const QString &message);
/// Shows `message` as the overlay's plain toast.
void showToast(const QString &message);
