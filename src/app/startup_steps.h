#pragma once
#include <QCoro/QCoroTask>

class QQmlApplicationEngine;

/// Preferences store, route observer, version text and the catalogue client.
QCoro::Task<> initInstances();
/// Makes QML errors of pages and cards end in the build-failure view instead of a blank area.
void installBuildFailureHook(QQmlApplicationEngine *engine);
/// Asks the display for its fastest mode of the current size; failures are dropped.
void requestHighestRefreshRate();
/// Loads the application root, which builds its pages after its first frame.
void showApp(QQmlApplicationEngine *engine);
/// Which of the bundled font files to register.
enum class FontFaces { FirstPage, Others, All };

/// Registers the "Ubuntu" font files shipped beside the executable: those the first page draws,
/// the others, or all.
void loadBundledFonts(FontFaces faces = FontFaces::All);
/// Says on screen, once the window is there, which settings were ignored for their type.
void sayIgnoredSettings();
/// Ends event delivery at the end of the run.
void closeEventBus();
