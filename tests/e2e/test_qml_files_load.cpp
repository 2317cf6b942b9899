// Every QML file of the application compiles with the modules installed here, and the folder
// dialog, whose implementation pulls in modules of its own only when it opens, opens: a module
// that set-up or the package forgot fails here rather than for the user.
#include "app/startup_steps.h"
#include "core/app_config.h"
#include "support/app_window.h"
#include "support/local_server.h"
#include "support/quick_items.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

namespace {
const QString kQmlSources = QStringLiteral(KETRA_SOURCE_DIR "/src/qml");

// The dialog implementation of class `className` (its QML type derives from it) shown in `window`: a popup is no item, but its
// popup item sits in the window's overlay with the popup as its parent object.
QObject *shownPopup(QQuickItem *item, const char *className)
{
    if (item->isVisible() && item->parent() && item->parent()->inherits(className))
        return item->parent();
    for (QQuickItem *child : item->childItems()) {
        if (QObject *found = shownPopup(child, className))
            return found;
    }
    return nullptr;
}
}

class TestQmlFilesLoad : public QObject
{
    Q_OBJECT

private slots:
    void everyQmlFileCompiles_data()
    {
        QTest::addColumn<QString>("file");
        QDirIterator it(kQmlSources, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            const QString relative = QDir(kQmlSources).relativeFilePath(it.next());
            QTest::newRow(qPrintable(relative)) << relative;
            ++count;
        }
        QVERIFY(count > 50);
    }

    void everyQmlFileCompiles()
    {
        QFETCH(QString, file);
        const QString resource = QStringLiteral(":/qt/qml/Ketra/qml/") + file;
        QVERIFY2(QFile::exists(resource), qPrintable(file + " is not in the application's QML module"));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + resource));
        QTRY_VERIFY(!component.isLoading());
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }

    void folderDialogOpens()
    {
        ServicesProcess services;
        QVERIFY(services.isRunning());
        AppConfig::set(TestEnv::settingsFor(services.baseUrl()));
        QCoro::waitFor(initInstances());
        AppWindow app;
        QVERIFY(app.open(QSize(1000, 760)));
        QQuickWindow *window = app.window();
        QuickItems::clickAt(window, app.find(QStringLiteral("barItem3")));
        QQuickItem *addFolder = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            addFolder = app.find(QStringLiteral("addFolder"));
            return addFolder && addFolder->isVisible();
        }));
        QuickItems::clickAt(window, addFolder);
        // Not the platform's dialog here: Qt Quick's own, made from QML when it opens.
        QObject *dialog = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            dialog = shownPopup(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(),
                                "QQuickFolderDialogImpl");
            return dialog && dialog->property("opened").toBool();
        }));
        if (Screenshots::wanted())
            QVERIFY(Screenshots::saveBothThemes(window, QStringLiteral("folder-dialog")));
        QMetaObject::invokeMethod(dialog, "reject");
        QVERIFY(TestEnv::waitFor([&] { return !dialog->property("visible").toBool(); }));
    }
};

KETRA_TEST_MAIN(TestQmlFilesLoad)

#include "test_qml_files_load.moc"
