#pragma once
#include <QColor>
#include <QVariant>

/// The colours of one theme.
struct ThemeData {
    bool dark = false;
    QColor primary, onPrimary, secondary, onSecondary, error, onError;
    QColor background, onBackground, surface, onSurface, primaryVariant, secondaryVariant;
    QColor pageBackground;  // the page (scaffold) background
    QColor splash;          // secondary at 27 %
    QColor accent;          // input labels, cursor, selection: 0xFFFF9881
    QColor text, secondaryText, disabled, icon, divider;
};

/// Stores the dark-mode choice and makes the two themes.
class ThemeManager
{
public:
    /// The stored choice: true, false, or an invalid QVariant to follow the system.
    [[nodiscard]] static QVariant getIsDark();
    /// Keeps the choice, stores or removes "isDark", then fires ChangeTheme.
    static void setIsDark(const QVariant &choice);
    /// The last choice read or written.
    [[nodiscard]] static QVariant currentChoice();
    [[nodiscard]] static ThemeData getThemeData(bool isDark);
};
