#include "app/app_start.h"
#include "app/startup_steps.h"
#include "playback/core_reserve.h"
#include "widgets/after_first_frame.h"

#include <QGuiApplication>
#include <QIcon>

AppStart::AppStart(QObject *parent)
    : QObject(parent)
{
}

void AppStart::finishAfterFirstPage(QQuickWindow *window)
{
    static bool done = false;
    if (done || !window)
        return;
    done = true;
    // All waits until the frame that shows the page the caller builds now.
    auto *nextFrame = new AfterFirstFrame(this);
    nextFrame->setWindow(window);
    connect(nextFrame, &AfterFirstFrame::passedChanged, this, [this, nextFrame] {
        nextFrame->deleteLater();
        loadBundledFonts(FontFaces::Others);
        // The installed theme's icon, or the bundled one; open windows take it up as it is set.
        QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ketra"), QIcon(QStringLiteral(":/icons/ketra.svg"))));
        // libmpv and a first core, made off the GUI thread while the user looks around, so that
        // the player starts at once.
        CoreReserve::fill();
        emit firstPageShown();
    });
}
