#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <QString>

#include <QCoro/QCoroTask>
#include <exception>
#include <variant>

namespace TestEnv {
/// Runs a task to its end; answers its value, or the text of what it threw. (waitFor itself
/// does not carry exceptions out of a task.)
template<typename T>
std::variant<T, QString> run(QCoro::Task<T> task)
{
    auto wrapper = [](QCoro::Task<T> inner) -> QCoro::Task<std::variant<T, QString>> {
        try {
            co_return co_await std::move(inner);
        } catch (const std::exception &e) {
            co_return QString::fromUtf8(e.what());
        } catch (...) {
            co_return QStringLiteral("unknown error");
        }
    };
    return QCoro::waitFor(wrapper(std::move(task)));
}

/// Runs a task to its end; answers its value, or an empty value when it threw.
template<typename T>
T valueOrEmpty(QCoro::Task<T> task)
{
    auto result = run(std::move(task));
    return std::holds_alternative<T>(result) ? std::get<T>(std::move(result)) : T();
}

/// Runs a task to its end and answers its value; a task that throws ends the test run.
template<typename T>
T awaited(QCoro::Task<T> task)
{
    auto result = run(std::move(task));
    if (auto *error = std::get_if<QString>(&result))
        qFatal("task threw: %s", qPrintable(*error));
    return std::get<T>(std::move(result));
}

/// Runs a task without a value to its end; a task that throws ends the test run.
inline void awaited(QCoro::Task<> task)
{
    auto wrap = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    (void)awaited(wrap(std::move(task)));
}

/// Points the XDG config, data and cache directories at a fresh temporary directory, so that
/// a test run touches nothing of the user's. Call before the application object is made.
void isolate();
/// OpenGL on a display (Xvfb), else the software renderer offscreen; before the application is made.
void useDisplayGraphics();
/// The settings used by tests: every address on 127.0.0.1, multicast off.
QJsonObject settingsFor(const QString &baseUrl);
/// Writes `content` to `path` in place of what it held, making its folders; a failure fails the
/// running test.
void writeFile(const QString &path, const QByteArray &content = {});
/// Waits for `condition` while running the event loop; false after `timeoutMs`.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);
/// Runs the event loop until what was queued for a later turn before this call (zero timers,
/// queued calls) has run; false when it did not within `timeoutMs`.
bool settle(int timeoutMs = 10000);
}
