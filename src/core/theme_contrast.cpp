/*
 * Computes WCAG-style contrast ratios and lists the text/background pairs of a ThemeData to check
 * them against. channel and luminance turn an sRGB colour into relative luminance, over flattens a
 * translucent colour onto what lies beneath it, and contrastRatio chains them for one pair.
 */
#include "core/theme_contrast.h"

#include <cmath>

namespace {
// Undoes the sRGB transfer curve for one channel in 0..1: small values are linear, the rest follow
// the 2.4 power.
double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// Alpha-composites top over bottom; the result is opaque, and bottom's own alpha is ignored.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}
}

double contrastRatio(const QColor &text, const QColor &background)
{
    // A translucent background is taken as lying on black, and translucent text is then laid on
    // that result. White on black gives (1 + 0.05) / (0 + 0.05) = 21; a colour on itself gives 1.
    const QColor base = over(background, Qt::black);
    const double a = luminance(over(text, base));
    const double b = luminance(base);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double requiredContrast(const TextPair &pair)
{
    return pair.large ? 3.0 : 4.5;
}

QList<TextPair> textPairs(const ThemeData &t)
{
    // No pair here sets large, so each one needs 4.5.
    return {
        {QStringLiteral("text on background"), t.text, t.background},
        {QStringLiteral("text on page"), t.text, t.pageBackground},
        {QStringLiteral("secondary text on background"), t.secondaryText, t.background},
        {QStringLiteral("secondary text on page"), t.secondaryText, t.pageBackground},
        {QStringLiteral("primary text on background"), t.primary, t.background},
        {QStringLiteral("primary text on page"), t.primary, t.pageBackground},
        {QStringLiteral("error text on background"), t.error, t.background},
        {QStringLiteral("on primary (badges, chips, buttons)"), t.onPrimary, t.primary},
        {QStringLiteral("on secondary (chosen genre chips, selection)"), t.onSecondary, t.secondary},
        {QStringLiteral("on error"), t.onError, t.error},
        {QStringLiteral("on background"), t.onBackground, t.background},
        {QStringLiteral("on surface"), t.onSurface, t.surface},
    };
}
