#include "first_frame_probe.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
// Milliseconds since the process started, from the kernel's start time of this process.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();  // field 22 of the whole line
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec / 1e9 - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

bool holds(const QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&name](const QQuickItem *child) { return holds(child, name); });
}

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+)")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}
}

void reportFirstFrameAndQuit(QQuickWindow *window, const QString &firstPage)
{
    // Read on the render thread as the swap returns: queued to the GUI thread, the reading would
    // also count whatever work the first frame lets start there. The page is looked for while the
    // GUI thread waits for the frame's synchronization, so the frame that follows draws it.
    struct Progress {
        bool firstFrameSeen = false;
        bool pageSynced = false;
        bool pageSeen = false;
    };
    auto progress = std::make_shared<Progress>();
    auto report = [](const char *what) {
        std::printf("%s %.1f %ld\n", what, msSinceProcessStart(), peakRssKb());
        std::fflush(stdout);
    };
    auto quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    if (!firstPage.isEmpty()) {
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [window, firstPage, progress] {
            progress->pageSynced = progress->pageSynced || holds(window->contentItem(), firstPage);
        }, Qt::DirectConnection);
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [firstPage, progress, report, quit] {
        if (!progress->firstFrameSeen) {
            progress->firstFrameSeen = true;
            report("first-frame");
            if (firstPage.isEmpty())
                quit();
        }
        // Frames may still come before the quit is handled: the page is reported once.
        if (progress->pageSynced && !progress->pageSeen) {
            progress->pageSeen = true;
            report("first-page");
            quit();
        }
    }, Qt::DirectConnection);
}
