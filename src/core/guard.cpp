/*
 * Reports exceptions that escape slots, timers and detached coroutines. It writes one line to
 * stderr with the message and a stack trace, then passes both to analytics as a non-fatal error.
 * KetraError captures its trace when it is constructed, so the report shows where it was raised;
 * other errors get a trace of the reporting site.
 */
#include "core/guard.h"
#include "core/analytics.h"

#include <backward.hpp>
#include <cstdio>
#include <sstream>

QString captureStackTrace()
{
    backward::StackTrace trace;
    // At most 48 frames are loaded and the two innermost are dropped, so the trace starts near the
    // caller rather than inside this capture.
    trace.load_here(48);
    trace.skip_n_firsts(2);
    backward::Printer printer;
    printer.snippet = false;
    printer.color_mode = backward::ColorMode::never;
    printer.address = true;
    std::ostringstream out;
    printer.print(trace, out);
    return QString::fromStdString(out.str());
}

KetraError::KetraError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_stack(captureStackTrace())
{
}

void reportUnhandled(std::exception_ptr error)
{
    QString text = QStringLiteral("unknown error");
    QString stack;
    try {
        // Rethrowing inside try lets the catch clauses sort the error by type. The KetraError
        // clause must come before std::exception because KetraError derives from it.
        std::rethrow_exception(error);
    } catch (const KetraError &e) {
        text = QString::fromUtf8(e.what());
        stack = e.stackTrace();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    if (stack.isEmpty())
        stack = captureStackTrace();
    const QByteArray line = (QStringLiteral("Caught unhandled exception: ") + text + QLatin1Char(' ') + stack).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    Analytics::instance()->recordError(text, stack, false);
}

void reportUnhandledWithoutStack(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    std::fprintf(stderr, "Caught unhandled exception: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    Analytics::instance()->recordError(text, QString(), false);
}

namespace {
QCoro::Task<> runGuarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandled(std::current_exception());
    }
}
}

void spawn(QCoro::Task<> task)
{
    // The wrapper task runs on by itself once this handle is dropped.
    [[maybe_unused]] auto running = runGuarded(std::move(task));
}
