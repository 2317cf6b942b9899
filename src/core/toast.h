#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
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
    /// A plain toast about something the user must hear of once (a store moved aside, a setting
    /// ignored): kept until a view listens, and shown after the notices before it, not over them.
    void showNotice(const QString &message);
    /// The message shown last (tests and diagnostics).
    [[nodiscard]] QString lastMessage() const { return m_last; }
    /// How long each notice stays before the next one; tests shorten it.
    static inline std::chrono::milliseconds noticeGap{2600};

signals:
    void primaryRequested(const QString &message);
    void plainRequested(const QString &message);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    // Not default-constructible from outside, so that QML takes the one instance from create().
    Toasts();
    void nextNotice();

    QString m_last;
    QStringList m_notices;
    QTimer m_noticeGap;
};

/// Shows `message` as the system's toast; returns at once.
void showPrimaryToast(const QString &message);
/// Shows `message` as the overlay's plain toast.
void showToast(const QString &message);
/// Says `message` once as a notice (see Toasts::showNotice).
void showNotice(const QString &message);
