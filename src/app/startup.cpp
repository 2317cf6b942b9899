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
    // A link given to a second start goes to the running ketra, which opens it.
    const QString link = findAppLink(app.arguments());
    if (!link.isEmpty() && handOffLink(link, linkServerPath()))
        return 0;
    // Before the root: the window takes its font family from what is registered when it is made.
    loadBundledFonts(FontFaces::FirstPage);

    QQmlApplicationEngine engine;
    AppLinks links(&engine);
    links.listen(linkServerPath());
    links.open(link);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageCache(&engine);
    spawn(startUp(&engine));
    const int status = app.exec();
    closeEventBus();
    return status;
}
