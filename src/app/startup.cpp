#include "app/startup.h"
#include "app/app_links.h"
#include "app/command_line.h"
#include "app/error_hooks.h"
#include "app/firebase_options.h"
#include "app/library_report.h"
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/log.h"
#include "net/image_cache.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <clocale>
#include <cstdio>

namespace {
QCoro::Task<> initFirebase()
{
    // Throws where the platform has no options; the desktop goes on with the local stand-in.
    const FirebaseOptions options = DefaultFirebaseOptions::currentPlatform();
    Q_UNUSED(options);
    installErrorHooks();
    co_return;
}

// The exit status of a start whose arguments went to a running ketra; none when no ketra runs.
std::optional<int> handOverToRunningApp(const QStringList &arguments)
{
    switch (handOff(arguments, linkServerPath())) {
    case HandOff::Taken:
        return 0;
    case HandOff::NoApp:
        return std::nullopt;
    case HandOff::Refused:
        break;
    }
    std::fputs("ketra: another ketra is running but did not answer\n", stderr);
    return 1;
}

QCoro::Task<> startUp(QQmlApplicationEngine *engine)
{
    try {
        co_await initFirebase();
    } catch (const UnconfiguredPlatform &e) {
        installErrorHooks();
        reportUnhandledWithoutStack(e);
    } catch (...) {
        installErrorHooks();
        reportUnhandled(std::current_exception());
    }
    co_await initInstances();
    installBuildFailureHook(engine);
    requestHighestRefreshRate();
    showApp(engine);
}
}

int runKetra(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("ketra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KETRA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("ketra"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (asksOnlyForText(argc, argv)) {
        const QCoreApplication textOnly(argc, argv);
        return handleCommandLine(textOnly).value_or(0);
    }
    if (asksForLibraryReport(argc, argv)) {
        const QCoreApplication reportOnly(argc, argv);
        if (const auto status = handleCommandLine(reportOnly))
            return *status;
        return runLibraryReport(reportOnly);
    }
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // libmpv needs it
    if (const auto status = handleCommandLine(app))
        return *status;

    const QString configPath = AppConfig::resolvePath(app.arguments());
    if (const auto fault = AppConfig::load(configPath)) {
        std::fprintf(stderr, "ketra: %s\n", qPrintable(*fault));
        return 2;
    }
    // One app per user: a later start hands its arguments to the running one, which raises its
    // window and opens their link.
    const QStringList arguments = startArguments(app.arguments());
    if (const auto handed = handOverToRunningApp(arguments))
        return *handed;
    sayIgnoredSettings();
    // Before the root: the window takes its font family from what is registered when it is made.
    loadBundledFonts(FontFaces::FirstPage);

    QQmlApplicationEngine engine;
    AppLinks links(&engine);
    // Another start that came up at the same moment listens already: it takes the arguments.
    if (!links.listen(linkServerPath()))
        return handOverToRunningApp(arguments).value_or(1);
    links.take(arguments);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageCache(&engine);
    spawn(startUp(&engine));
    const int status = app.exec();
    closeEventBus();
    return status;
}
