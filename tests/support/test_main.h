#pragma once
#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <optional>

#include "support/secret_service.h"
#include "support/session_bus.h"

namespace TestMain {
/// What a test program sets up around its QtTest class; the directories are always isolated.
struct Setup {
    /// A QCoreApplication in place of a QGuiApplication.
    bool coreOnly = false;
    /// OpenGL on the Xvfb display when there is one, else the software renderer offscreen.
    bool displayGraphics = false;
    /// A private Secret Service (with its own session bus), made before the application object.
    bool keyring = false;
    /// A private D-Bus session bus, made once the application object is.
    bool sessionBus = false;
    /// Runs before the application object is made, after the directories are isolated.
    void (*beforeApp)() = nullptr;
    /// Runs once the application object is made, before the tests.
    void (*afterApp)() = nullptr;
    /// When this variable is set, the program is a child that a test started: `child` runs in
    /// place of everything else (it makes its own application object).
    const char *childVariable = nullptr;
    int (*child)(int argc, char **argv) = nullptr;
};

/// Isolates the directories, picks the graphics and makes the keyring, as `setup` asks.
void prepare(const Setup &setup, std::optional<PrivateSecretService> &keyring);
/// The application object `setup` asks for.
[[nodiscard]] std::unique_ptr<QCoreApplication> makeApp(const Setup &setup, int &argc, char **argv);
/// What `setup` asks for once the application object is made.
void afterApp(const Setup &setup, std::optional<PrivateSessionBus> &bus);

/// Runs the QtTest class `Test` as `setup` asks.
template<typename Test>
int exec(int argc, char **argv, const Setup &setup = {})
{
    if (setup.childVariable && qEnvironmentVariableIsSet(setup.childVariable))
        return setup.child(argc, argv);
    std::optional<PrivateSecretService> keyring;
    prepare(setup, keyring);
    const std::unique_ptr<QCoreApplication> app = makeApp(setup, argc, argv);
    std::optional<PrivateSessionBus> bus;
    afterApp(setup, bus);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
}

/// The main() of a test program: KETRA_TEST_MAIN(TestFoo) or KETRA_TEST_MAIN(TestFoo, .coreOnly = true).
#define KETRA_TEST_MAIN(TestClass, ...)                                                                    \
    int main(int argc, char **argv)                                                                        \
    {                                                                                                      \
        return TestMain::exec<TestClass>(argc, argv, TestMain::Setup{__VA_ARGS__});                        \
    }
