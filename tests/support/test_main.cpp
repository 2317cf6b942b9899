/*
 * Carries out the setup steps of a test program that come before and after the application object
 * is made, each one only when its Setup flag or hook asks for it.
 */
#include "support/test_main.h"

#include <QGuiApplication>

#include "support/test_env.h"

void TestMain::prepare(const Setup &setup, std::optional<PrivateSecretService> &keyring)
{
    // Runs for every program and comes before the keyring and the hook, so both are made after the
    // directories are moved.
    TestEnv::isolate();
    if (setup.displayGraphics)
        TestEnv::useDisplayGraphics();
    if (setup.keyring)
        keyring.emplace();
    if (setup.beforeApp)
        setup.beforeApp();
}

std::unique_ptr<QCoreApplication> TestMain::makeApp(const Setup &setup, int &argc, char **argv)
{
    if (setup.coreOnly)
        return std::make_unique<QCoreApplication>(argc, argv);
    return std::make_unique<QGuiApplication>(argc, argv);
}

void TestMain::afterApp(const Setup &setup, std::optional<PrivateSessionBus> &bus)
{
    if (setup.sessionBus)
        bus.emplace();
    if (setup.afterApp)
        setup.afterApp();
}
