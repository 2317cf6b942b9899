#pragma once
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/// The three tabs of the main page, in bar order.
class MainStack : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("enumeration only")

public:
    enum Value { Home = 0, Ugc = 1, Post = 2 };
    Q_ENUM(Value)
    /// "MainStack.home", "MainStack.ugc" or "MainStack.post".
    [[nodiscard]] static QString text(Value value);
};

/// The process-wide broadcast of typed events. A listener always runs in a later turn of the
/// event loop, never inside the call that fires.
class EventBus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static EventBus *instance();
    static EventBus *create(class QQmlEngine *, class QJSEngine *);

    /// Fires ChangeTheme; `isDark` is true, false or null (follow the system).
    void fireChangeTheme(const QVariant &isDark);
    /// Fires MainButtonNavDoubleClickToTop for a tab.
    Q_INVOKABLE void fireMainButtonNavDoubleClickToTop(int stack);
    /// After closing nothing is delivered any more.
    void close();
    [[nodiscard]] bool isClosed() const { return m_closed; }

signals:
    void changeTheme(const QVariant &isDark);
    void mainButtonNavDoubleClickToTop(int stack);

private:
    explicit EventBus(QObject *parent = nullptr);
    template<typename F>
    void deliverLater(F &&f);
    bool m_closed = false;
};
