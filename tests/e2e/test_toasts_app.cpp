#include "app/startup_steps.h"
#include "core/app_config.h"
#include "core/toast.h"
#include "support/app_window.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KetraPlugin)

// The toasts as the user sees them: found in grabs of the running main window, not in the
// messages asked for.

namespace {
const QRgb kPrimaryFill = qRgb(0x66, 0x68, 0xAB);

// The bounding boxes of the areas of `fill` in `picture` that were not there in `before`, by
// rows: runs of rows with such pixels that touch each other form one area.
QList<QRect> newAreasOf(const QImage &picture, const QImage &before, QRgb fill)
{
    auto isFill = [fill](QRgb pixel) { return (pixel & 0xFFFFFF) == (fill & 0xFFFFFF); };
    QList<QRect> areas;
    QRect current;
    for (int y = 0; y < picture.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < picture.width(); ++x) {
            if (isFill(picture.pixel(x, y)) && !isFill(before.pixel(x, y))) {
                if (left < 0)
                    left = x;
                right = x;
            }
        }
        if (left >= 0) {
            current = current.isNull() ? QRect(left, y, right - left + 1, 1) : current.united(QRect(left, y, right - left + 1, 1));
        } else if (!current.isNull()) {
            areas.append(current);
            current = {};
        }
    }
    if (!current.isNull())
        areas.append(current);
    return areas;
}

// Pixels of the box in `picture` that are (nearly) white: the message's glyphs.
int whitePixelsIn(const QImage &picture, const QRect &box)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            count += c.red() > 230 && c.green() > 230 && c.blue() > 230;
        }
    }
    return count;
}
}

class TestToastsApp : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    std::unique_ptr<AppWindow> m_app;
    QQuickWindow *m_window = nullptr;

    QQuickItem *find(const QString &name) const { return m_app->find(name); }
    QImage m_before;  // the window without a toast

    [[nodiscard]] QList<QRect> primaryBoxes() const { return newAreasOf(m_window->grabWindow(), m_before, kPrimaryFill); }
    // Waits until no toast shows, so that each test starts from a window without one.
    bool noToast() const
    {
        return TestEnv::waitFor([&] { return primaryBoxes().isEmpty(); }, 6000);
    }

private slots:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        QCoro::waitFor(initInstances());
        m_app = std::make_unique<AppWindow>();
        QVERIFY(m_app->open());
        m_window = m_app->window();
        // The first loads have ended, so the window stays as it is while a toast comes and goes.
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("seasonGrid"))->property("count").toInt() >= 20; }, 20000));
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("homeGrid"))->property("count").toInt() >= 20; }, 20000));
        QVERIFY(TestEnv::waitFor([&] {
            QObject *airing = find(QStringLiteral("airingSchedulePage"))->property("pageState").value<QObject *>();
            return airing && airing->property("loaded").toBool();
        }, 30000));
        QTest::qWait(1000);  // the last pictures are drawn
        m_before = m_window->grabWindow();
    }

    // One Esc on the main page: the toast box shows, centred, 110 above the bottom edge, with
    // the message in white; it fades in over 250 ms and goes 2300 ms after it was shown.
    void escOnceShowsTheExitToast()
    {
        QVERIFY(noToast());
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QQuickItem *box = find(QStringLiteral("toast"));
        QVERIFY(box);
        QVERIFY(TestEnv::waitFor([&] { return box->opacity() >= 1.0; }, 3000));
        QVERIFY2(clock.elapsed() >= 240, qPrintable(QString::number(clock.elapsed())));  // faded in, not shown at once

        const QImage picture = m_window->grabWindow();
        if (const QString shots = qEnvironmentVariable("KETRA_SCREENSHOT_DIR"); !shots.isEmpty())
            QVERIFY(picture.save(QDir(shots).filePath(QStringLiteral("exit-toast.png"))));
        const QList<QRect> boxes = newAreasOf(picture, m_before, kPrimaryFill);
        QCOMPARE(boxes.size(), 1);
        const QRect shown = boxes.first();
        QVERIFY2(qAbs(picture.height() - 1 - shown.bottom() - 110) <= 1, qPrintable(QString::number(shown.bottom())));
        QVERIFY2(qAbs(shown.left() - (picture.width() - 1 - shown.right())) <= 1, "centred");
        QVERIFY(whitePixelsIn(picture, shown) > 50);
        QCOMPARE(find(QStringLiteral("toastText"))->property("text").toString(), QStringLiteral("Press again to exit app"));

        QVERIFY(TestEnv::waitFor([&] { return primaryBoxes().isEmpty(); }, 5000));
        QVERIFY2(clock.elapsed() >= 2300, qPrintable(QString::number(clock.elapsed())));
    }

    // A second toast replaces the first at once: one box on screen, with the later message,
    // shown for its own 2300 ms.
    void oneToastAtATime()
    {
        QVERIFY(noToast());
        showPrimaryToast(QStringLiteral("first"));
        QVERIFY(TestEnv::waitFor([&] { return !primaryBoxes().isEmpty(); }));
        QTest::qWait(1500);
        QElapsedTimer clock;
        clock.start();
        showPrimaryToast(QStringLiteral("second message"));
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("toast"))->opacity() >= 1.0; }));
        QCOMPARE(primaryBoxes().size(), 1);
        QCOMPARE(find(QStringLiteral("toastText"))->property("text").toString(), QStringLiteral("second message"));
        QVERIFY(TestEnv::waitFor([&] { return primaryBoxes().isEmpty(); }, 5000));
        QVERIFY2(clock.elapsed() >= 2300, "the first toast's timer does not end the second");

        // A plain toast takes the primary one's place too.
        showPrimaryToast(QStringLiteral("primary"));
        showToast(QStringLiteral("plain"));
        QVERIFY(TestEnv::waitFor([&] { return find(QStringLiteral("toast"))->opacity() >= 1.0; }));
        QVERIFY(primaryBoxes().isEmpty());
        QCOMPARE(find(QStringLiteral("toastText"))->property("text").toString(), QStringLiteral("plain"));
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_services.reset();
    }
};

KETRA_TEST_MAIN(TestToastsApp)

#include "test_toasts_app.moc"
