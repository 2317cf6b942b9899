#pragma once
#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <stdexcept>

/// A stack trace of the calling thread, one frame a line.
[[nodiscard]] QString captureStackTrace();

/// An error that remembers where it was raised, so that the guarded handler can show that place.
class KetraError : public std::runtime_error
{
public:
    explicit KetraError(const QString &message);
    [[nodiscard]] const QString &stackTrace() const { return m_stack; }

private:
    QString m_stack;
};

/// The guarded handler: writes "Caught unhandled exception: " with the error and a stack trace,
/// and records it as a non-fatal error. Shows nothing.
void reportUnhandled(std::exception_ptr error);
/// The same line without the stack trace, for an error whose cause is known and expected.
void reportUnhandledWithoutStack(const std::exception &error);

/// Starts a task without waiting for it; whatever escapes it reaches the guarded handler.
void spawn(QCoro::Task<> task);

/// Runs a plain function under the guarded handler (slots, timers, QML calls).
template<typename F>
void guarded(F &&f)
{
    try {
        f();
    } catch (...) {
        reportUnhandled(std::current_exception());
    }
}
