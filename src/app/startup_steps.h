#pragma once
#include <QCoro/QCoroTask>

class QQmlApplicationEngine;

/// Which of the bundled font files to register.
enum class FontFaces { FirstFrame, Others, All };

/// Preferences store, route observer, version text and the catalogue client.
QCoro::Task<> initInstances();
/// Makes QML errors of pages and cards end in the build-failure view instead of a blank area.
void installBuildFailureHook(QQmlApplicationEngine *engine);
/// Asks the display for its fastest mode of the current size; failures are dropped.
void requestHighestRefreshRate();
/// Loads the application root; after its first frame, registers the other font faces and
/// opens libmpv in the background.
void showApp(QQmlApplicationEngine *engine);
/// Registers the "Ubuntu" font files shipped beside the executable: those the first frame
/// draws, the others, or all.
void loadBundledFonts(FontFaces faces = FontFaces::All);
/// Ends event delivery at the end of the run.
void closeEventBus();
