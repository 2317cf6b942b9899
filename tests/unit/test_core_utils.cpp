/*
 * Unit tests for small core helpers: hex colour text parsed into ARGB values, choosing a display
 * mode by refresh rate, joining version text, the per-platform Firebase options lookup, and
 * MainStack names. The data-driven tests take their rows from the matching _data functions. The
 * test runs as core-only.
 */
#include "app/firebase_options.h"
#include "core/event_bus.h"
#include "core/hex_color.h"
#include "core/refresh_rate.h"
#include "core/version_text.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTest>

class TestCoreUtils : public QObject
{
    Q_OBJECT

private slots:
    void hexColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("argb");
        // Six digits get an opaque FF alpha; the rows below show eight digits keeping their own
        // alpha and lower-case digits being accepted.
        QTest::newRow("hash and six digits") << QStringLiteral("#132149") << 0xFF132149u;
        QTest::newRow("six digits") << QStringLiteral("6668AB") << 0xFF6668ABu;
        QTest::newRow("hash and eight digits keep their alpha") << QStringLiteral("#806668AB") << 0x806668ABu;
        QTest::newRow("seven digits without hash keep the low 32 bits") << QStringLiteral("1234567") << 0xF1234567u;
        QTest::newRow("lower case") << QStringLiteral("#e4a15d") << 0xFFE4A15Du;
    }

    void hexColor()
    {
        QFETCH(QString, text);
        QFETCH(quint32, argb);
        QCOMPARE(HexColor::fromHex(text), argb);
    }

    void hexColorRejectsNonHex()
    {
        // Non-hex digits and empty text both throw std::invalid_argument instead of returning a
        // value.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)HexColor::fromHex(QStringLiteral("#zzzzzz")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)HexColor::fromHex(QString()));
    }

    void highestRefreshRate()
    {
        const DisplayMode active{0, 1920, 1080, 60};
        // The 240 Hz mode at 1280x720 loses to 144 Hz at the active 1920x1080, so only modes with
        // the active size compete.
        const QList<DisplayMode> modes{{1, 1920, 1080, 60}, {2, 1920, 1080, 144}, {3, 1280, 720, 240}, {4, 1920, 1080, 144}};
        QCOMPARE(pickHighestRefreshMode(modes, active).id, 2);  // the earlier of two equal rates
        const QList<DisplayMode> slower{{1, 1920, 1080, 30}, {3, 1280, 720, 240}};
        // When no mode beats the active rate, or the list is empty, the active mode itself (id 0)
        // is returned.
        QCOMPARE(pickHighestRefreshMode(slower, active).id, 0);
        QCOMPARE(pickHighestRefreshMode({}, active).id, 0);
    }

    void versionText()
    {
        // The build number is appended after a dot.
        QCOMPARE(buildVersionText(QStringLiteral("2.0.0"), QStringLiteral("5")), QStringLiteral("2.0.0.5"));
        QCOMPARE(buildVersionText(QStringLiteral("1.4.2"), QStringLiteral("37")), QStringLiteral("1.4.2.37"));
    }

    void firebaseOptionsPerPlatform_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("message");
        // Desktop platforms and unknown names throw with a message; android returns options
        // without throwing, which an empty expected message marks.
        QTest::newRow("linux") << QStringLiteral("linux")
                               << QStringLiteral("DefaultFirebaseOptions have not been configured for linux");
        QTest::newRow("windows") << QStringLiteral("windows")
                                 << QStringLiteral("DefaultFirebaseOptions have not been configured for windows");
        QTest::newRow("macos") << QStringLiteral("macos")
                               << QStringLiteral("DefaultFirebaseOptions have not been configured for macos");
        QTest::newRow("other") << QStringLiteral("fuchsia")
                               << QStringLiteral("DefaultFirebaseOptions are not supported for this platform.");
        QTest::newRow("android has options") << QStringLiteral("android") << QString();
    }

    void firebaseOptionsPerPlatform()
    {
        QFETCH(QString, platform);
        QFETCH(QString, message);
        // Catching std::logic_error also catches its subclasses; only the start of the message is
        // compared, so extra text may follow it.
        QString thrown;
        try {
            (void)DefaultFirebaseOptions::forPlatform(platform);
        } catch (const std::logic_error &e) {
            thrown = QString::fromUtf8(e.what());
        }
        if (message.isEmpty())
            QVERIFY(thrown.isEmpty());
        else
            QVERIFY2(thrown.startsWith(message), qPrintable(thrown));
    }

    void mainStackText()
    {
        QCOMPARE(MainStack::text(MainStack::Home), QStringLiteral("MainStack.home"));
        QCOMPARE(MainStack::text(MainStack::Ugc), QStringLiteral("MainStack.ugc"));
        QCOMPARE(MainStack::text(MainStack::Post), QStringLiteral("MainStack.post"));
    }
};

KETRA_TEST_MAIN(TestCoreUtils, .coreOnly = true)

#include "test_core_utils.moc"
