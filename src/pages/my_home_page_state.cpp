/*
 * Tracks the selected tab of the main page. Forwards a repeated tap to the event bus as a
 * scroll-to-top, and reports tab changes to analytics. Also decides the double back to exit. That
 * decision uses a swappable clock and a refusal time that both live for the whole process, so
 * every instance shares them.
 */
#include "pages/my_home_page_state.h"
#include "core/analytics.h"
#include "core/event_bus.h"
#include "core/instances.h"
#include "core/toast.h"

#include <QDateTime>

namespace {
qint64 systemClockMs()
{
    // Microseconds of the system clock divided by 1000.
    return QDateTime::currentMSecsSinceEpoch();
}

MyHomePageState::Clock &backClock()
{
    // This is a function-local static, so setClock affects every instance.
    static MyHomePageState::Clock c = systemClockMs;
    return c;
}

// The time of the last refused back request, for the whole process.
qint64 &lastRefusedBack()
{
    static qint64 time = 0;
    return time;
}
}

MyHomePageState::MyHomePageState(QObject *parent)
    : QObject(parent)
{
}

QStringList MyHomePageState::screenNames()
{
    return {QStringLiteral("LATEST RELEASES"), QStringLiteral("TRENDING NOW"), QStringLiteral("Airing Schedule"),
            QStringLiteral("Library")};
}

void MyHomePageState::onPageChange(int index)
{
    // Indexes outside 0 to 3, the four screen names, are ignored.
    if (index < 0 || index >= screenNames().size())
        return;
    // Tapping the tab that is already shown scrolls it to the top and emits no signal.
    if (index == m_selectedIndex) {
        toTop(index);
        return;
    }
    m_selectedIndex = index;
    sendCurrentTabToAnalytics();
    emit selectedIndexChanged();
}

void MyHomePageState::toTop(int index)
{
    Instances::eventBus()->fireMainButtonNavDoubleClickToTop(index);
}

void MyHomePageState::sendCurrentTabToAnalytics()
{
    Analytics::instance()->setCurrentScreen(screenNames().value(m_selectedIndex));
}

bool MyHomePageState::doubleBackExit()
{
    const qint64 now = backClock()();
    // "+ 1" makes the window inclusive. With a refusal at 1000, a request at 1800 exits and one at
    // 1801 is refused. The time starts at 0, so the first request is refused. An accepted request
    // does not update the time.
    if (now - lastRefusedBack() < kDoubleBackWindowMs + 1)
        return true;
    showPrimaryToast(kExitToast);
    lastRefusedBack() = now;
    return false;
}

void MyHomePageState::setClock(Clock c)
{
    // A null clock restores the system clock.
    backClock() = c ? std::move(c) : Clock(systemClockMs);
}

void MyHomePageState::resetBackTime()
{
    lastRefusedBack() = 0;
}
