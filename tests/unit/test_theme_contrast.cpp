// The themes' colours as the views pair them: every text reads against its background.
#include "core/theme_contrast.h"

#include <QTest>

// Checks contrastRatio against known WCAG values, then checks every text and background pair that
// textPairs draws from each theme.
class TestThemeContrast : public QObject
{
    Q_OBJECT

private slots:
    // Black on white is the WCAG maximum, (1.0 + 0.05) / (0.0 + 0.05) = 21, and identical colours
    // give 1. Each row must match to within 0.01.
    void ratioFollowsWcag_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x66, 0x68, 0xAB) << QColor(0x66, 0x68, 0xAB) << 1.0;
        QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        // Translucent black at 54 % over white is grey 757575.
        QTest::newRow("translucent text is laid over") << QColor::fromRgba(0x8A000000) << QColor(Qt::white) << 4.61;
    }

    void ratioFollowsWcag()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        // The failure message carries the computed ratio, so a failing row shows how far off it
        // is.
        QVERIFY2(std::abs(contrastRatio(text, background) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(text, background))));
        if (text.alpha() == 255)  // opaque colours give one ratio either way round
            QVERIFY(std::abs(contrastRatio(background, text) - contrastRatio(text, background)) < 1e-9);
    }

    void everyPairOfBothThemesReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void everyPairOfBothThemesReads()
    {
        QFETCH(bool, dark);
        const QList<TextPair> pairs = textPairs(ThemeManager::getThemeData(dark));
        // A floor on the number of pairs keeps the loop from passing just because it had nothing
        // to check.
        QVERIFY(pairs.size() >= 10);
        QStringList faults;
        for (const TextPair &pair : pairs) {
            const double ratio = contrastRatio(pair.text, pair.background);
            // Each pair is held to its own threshold from requiredContrast. Every shortfall is
            // collected, so one run lists all failing pairs, each with its name, both colours in
            // ARGB hex and the ratio.
            if (ratio < requiredContrast(pair))
                faults.append(QStringLiteral("%1: %2 on %3 is %4:1").arg(pair.name, pair.text.name(QColor::HexArgb),
                                                                         pair.background.name(QColor::HexArgb)).arg(ratio, 0, 'f', 2));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QTEST_GUILESS_MAIN(TestThemeContrast)
#include "test_theme_contrast.moc"
