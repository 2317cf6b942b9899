#pragma once
#include "core/media_record.h"
#include "playback/player_controls_state.h"
#include "playback/player_page_state.h"
#include "support/headless_player.h"
#include "support/quick_items.h"
#include "support/test_env.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

/// One player page in a window of its own.
struct Screen {
    QQmlEngine engine;
    QQuickWindow window;
    MediaRecordPtr record;
    std::unique_ptr<QQuickItem> page;
    QString errors;

    /// With `show` false the page is made but its window is not shown and no event has run yet:
    /// nothing has been answered.
    Screen(const QJsonObject &json, int pos, QSize size, bool show = true)
        : record(MediaRecord::create(json))
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import Ketra\nPlayerPage {}", QUrl(QStringLiteral("qrc:/test/Screen.qml")));
        QObject *made = component.createWithInitialProperties(
            {{QStringLiteral("record"), QVariant::fromValue<QObject *>(record.data())}, {QStringLiteral("pos"), pos}});
        errors = component.errorString();
        page.reset(qobject_cast<QQuickItem *>(made));
        window.resize(size);
        if (!page)
            return;
        page->setParentItem(window.contentItem());
        page->setSize(size);
        QObject::connect(&window, &QQuickWindow::widthChanged, page.get(), [this] { page->setWidth(window.width()); });
        QObject::connect(&window, &QQuickWindow::heightChanged, page.get(), [this] { page->setHeight(window.height()); });
        if (show)
            this->show();
    }
    void show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            errors += QStringLiteral("window not exposed");
    }
    [[nodiscard]] PlayerPageState *state() const { return page->property("playerState").value<PlayerPageState *>(); }
    [[nodiscard]] PlayerControlsState *controls() const { return page->property("controls").value<PlayerControlsState *>(); }
    /// The visible-tree item named `name`, in the page or in the sheets of the window's overlay.
    [[nodiscard]] QQuickItem *find(const QString &name) const { return findIn(window.contentItem(), name); }
    static QQuickItem *findIn(QQuickItem *item, const QString &name) { return QuickItems::findItem(item, name); }
    [[nodiscard]] QObject *sheet(const char *name) const { return page->findChild<QObject *>(QLatin1String(name)); }
    void click(QQuickItem *item) const { QuickItems::clickAt(const_cast<QQuickWindow *>(&window), item); }
    [[nodiscard]] bool playing() const
    {
        // The subtitle and the controls are made in the background once the first frame is up.
        return TestEnv::waitFor([this] {
            return state()->showsPlayer() && state()->player()->renderedFrames() > 0 && find(QStringLiteral("subtitleText"))
                && find(QStringLiteral("seekBar"));
        }, 30000);
    }
    /// Waits until episode `number` plays its own stream, drawn here.
    [[nodiscard]] bool playingEpisode(int number) const { return HeadlessPlayer::playingEpisode(*state(), number, true) && playing(); }
    /// Gives the window the input focus (a display without a window manager gives it only on
    /// request) and the page the keys.
    [[nodiscard]] bool activate()
    {
        window.requestActivate();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        page->forceActiveFocus();
        return true;
    }
    /// Moves the pointer over the video until the controls show.
    [[nodiscard]] bool showControls()
    {
        QTest::mouseMove(&window, QPoint(300, 300));
        QTest::mouseMove(&window, QPoint(310, 320));
        return TestEnv::waitFor([this] { return find(QStringLiteral("seekBar")) && find(QStringLiteral("seekBar"))->isVisible(); });
    }
};
