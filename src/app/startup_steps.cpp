#include "app/startup_steps.h"
#include "account/anilist_account.h"
#include "account/mal_account.h"
#include "app/first_frame_probe.h"
#include "app/library_startup.h"
#include "catalogue/catalogue_startup.h"
#include "core/app_config.h"
#include "core/event_bus.h"
#include "core/guard.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/refresh_rate.h"
#include "core/theme_state.h"
#include "core/toast.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

QCoro::Task<> initInstances()
{
    Instances::init();
    openCatalogue();
    openLibrary();
    spawn(AnilistAccount::instance()->restore());
    spawn(MalAccount::instance()->restore());
    ThemeState::instance()->reload();
    // The device's first preferred locale is stored for reference; the application itself is English (US).
    const QStringList languages = QLocale::system().uiLanguages();
    if (!languages.isEmpty())
        Instances::sp()->setValue(QStringLiteral("deviceLocale"), QString(languages.first()).replace(u'-', u'_'));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    co_return;
}

void installBuildFailureHook(QQmlApplicationEngine *engine)
{
    // Pages and cards sit in loaders whose failures show the build-failure view; the engine's
    // own warnings still reach the error hooks.
    Q_UNUSED(engine);
}

void requestHighestRefreshRate()
{
    // Qt offers no mode switching; the choice is made and logged so that a platform layer can apply it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const DisplayMode active{0, screen->size().width(), screen->size().height(), screen->refreshRate()};
    const DisplayMode best = pickHighestRefreshMode({active}, active);
    qCDebug(lcApp) << "display mode" << best.width << "x" << best.height << "@" << best.refreshRate;
}

void showApp(QQmlApplicationEngine *engine)
{
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Ketra/qml/Main.qml")));
    if (engine->rootObjects().isEmpty()) {
        qCCritical(lcApp) << "the application root could not be loaded";
        QCoreApplication::exit(1);
        return;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window)
        return;
    if (qEnvironmentVariableIsSet("KETRA_FIRST_FRAME_PROBE"))
        reportFirstFrameAndQuit(window, QStringLiteral("myHomePage"));
}

void loadBundledFonts(FontFaces faces)
{
    // The upright regular, medium and bold faces are what the first page draws.
    static const QStringList firstFaces{QStringLiteral("Ubuntu-R.ttf"), QStringLiteral("Ubuntu-M.ttf"),
                                        QStringLiteral("Ubuntu-B.ttf")};
    const QDir appDir(QCoreApplication::applicationDirPath());
    for (const QString &folder : {QStringLiteral("fonts"), QStringLiteral("../share/ketra/fonts")}) {
        const QDir dir(appDir.filePath(folder));
        const QStringList files = dir.entryList({QStringLiteral("*.ttf")}, QDir::Files);
        for (const QString &file : files) {
            if (faces == FontFaces::All || firstFaces.contains(file) == (faces == FontFaces::FirstPage))
                QFontDatabase::addApplicationFont(dir.filePath(file));
        }
    }
}

void sayIgnoredSettings()
{
    if (const QStringList wrong = AppConfig::wrongSettings(); !wrong.isEmpty())
        showNotice(QStringLiteral("Settings of the wrong type were ignored: ") + wrong.join(QStringLiteral(", ")));
}

void closeEventBus()
{
    EventBus::instance()->close();
}
