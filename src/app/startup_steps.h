#pragma once
#include <QCoro/QCoroTask>

class QQmlApplicationEngine;

/// Preferences store, route observer, version text and the catalogue client.
QCoro::Task<> initInstances();
/// Makes QML errors of pages and cards end in the build-failure view instead of a blank area.
void installBuildFailureHook(QQmlApplicationEngine *engine);
/// Asks the display for its fastest mode of the current size; failures are dropped.
void requestHighestRefreshRate();
/// Loads the application root.
void showApp(QQmlApplicationEngine *engine);
/// Registers the "Ubuntu" font files shipped beside the executable.
void loadBundledFonts();
/// Ends event delivery at the end of the run.
void closeEventBus();
