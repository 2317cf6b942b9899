#pragma once
#include "core/theme_manager.h"

#include <QColor>
#include <QList>
#include <QString>

/// A colour of text and the colour it is drawn on, as the views pair the theme's colours.
struct TextPair {
    QString name;
    QColor text;
    QColor background;
    /// Text of 18 px bold or larger only, which needs less contrast.
    bool large = false;
};

/// WCAG's contrast ratio of `text` over `background` (1 to 21); a translucent text is first
/// laid over its background.
[[nodiscard]] double contrastRatio(const QColor &text, const QColor &background);
/// The ratio a pair must reach: 4.5, or 3 for large text.
[[nodiscard]] double requiredContrast(const TextPair &pair);
/// Every text/background pair the views draw with the colours of `theme`.
[[nodiscard]] QList<TextPair> textPairs(const ThemeData &theme);
