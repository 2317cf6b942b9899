#include "widgets/after_first_frame.h"

#include <QTimer>

AfterFirstFrame::AfterFirstFrame(QObject *parent)
    : QObject(parent)
{
}

void AfterFirstFrame::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    disconnect(m_swapped);
    m_window = window;
    emit windowChanged();
    if (!window || m_passed)
        return;
    // Swaps come from the render thread; the queued call runs on this object's thread.
    m_swapped = connect(window, &QQuickWindow::frameSwapped, this, &AfterFirstFrame::pass, Qt::QueuedConnection);
    QTimer::singleShot(kFallbackMs, this, &AfterFirstFrame::pass);
}

void AfterFirstFrame::pass()
{
    disconnect(m_swapped);
    if (m_passed)
        return;
    m_passed = true;
    emit passedChanged();
}
