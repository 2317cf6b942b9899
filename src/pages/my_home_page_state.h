#pragma once
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

/// The main page: the selected tab, the repeated tap that scrolls a tab to its top, the screen
/// names of the tabs, and the double back request that closes the application.
class MyHomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// 0 home, 1 season (shown first), 2 airing schedule.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

public:
    static constexpr int kDoubleBackWindowMs = 800;
    static inline const QString kExitToast = QStringLiteral("Press again to exit app");
    /// Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    explicit MyHomePageState(QObject *parent = nullptr);

    [[nodiscard]] int selectedIndex() const { return m_selectedIndex; }
    /// "LATEST RELEASES", "TRENDING NOW", "Airing Schedule".
    [[nodiscard]] static QStringList screenNames();

    /// A bar item was tapped: switches to `index`, or asks the shown tab to scroll to its top.
    Q_INVOKABLE void onPageChange(int index);
    /// Fires MainButtonNavDoubleClickToTop for the tab at `index`.
    Q_INVOKABLE void toTop(int index);
    /// Sets the analytics screen name of the selected tab.
    Q_INVOKABLE void sendCurrentTabToAnalytics();
    /// A back request: true when the last refused one was at most 800 ms ago; otherwise shows
    /// "Press again to exit app", remembers the time and answers false.
    Q_INVOKABLE bool doubleBackExit();

    /// Replaces the clock of doubleBackExit (tests); the remembered time is process-wide.
    static void setClock(Clock clock);
    /// Forgets the remembered time (tests).
    static void resetBackTime();

signals:
    void selectedIndexChanged();

private:
    int m_selectedIndex = 1;
};
