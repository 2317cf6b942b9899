/*
 * Chains a Qt message handler in front of the one installed before. It sends warnings, criticals
 * and fatal messages from QML or JavaScript to Analytics as non-fatal errors.
 */
#include "app/error_hooks.h"
#include "core/analytics.h"

#include <QString>
#include <atomic>

namespace {
QtMessageHandler previousHandler = nullptr;
std::atomic_bool installed = false;
thread_local bool recording = false;

bool fromView(const QMessageLogContext &context)
{
    // context.file and category may be null, which becomes an empty string.
    const QString file = QString::fromUtf8(context.file ? context.file : "");
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    return file.endsWith(QLatin1String(".qml")) || file.endsWith(QLatin1String(".js"))
           || category.startsWith(QLatin1String("qml")) || category.startsWith(QLatin1String("js"));
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    const bool problem = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    if (problem && !recording && fromView(context)) {
        // Stops recursion: if recordError logs, that message is printed but not recorded again on
        // this thread.
        recording = true;
        // For example "Main.qml:12", or "?:0" when no file is known.
        const QString where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file ? context.file : "?")).arg(context.line);
        Analytics::instance()->recordError(message, where, false);
        recording = false;
    }
}
}

void installErrorHooks()
{
    // A second call returns early, so the handler is never chained to itself.
    if (installed.exchange(true))
        return;
    previousHandler = qInstallMessageHandler(handler);
}
