/*
 * Keeps the user's dark-mode choice in the preferences store and in one process-wide remembered
 * value, and builds the light and dark ThemeData. getIsDark reads the store, setIsDark writes it
 * and announces the change on the event bus, and both refresh the value currentChoice returns;
 * getThemeData does not depend on the choice.
 */
#include "core/theme_manager.h"
#include "core/event_bus.h"
#include "core/instances.h"
#include "core/preferences.h"

namespace {
const QString kIsDark = QStringLiteral("isDark");

// One value for the process, created on first use; it stays invalid until getIsDark or setIsDark
// runs.
QVariant &memory()
{
    static QVariant choice;
    return choice;
}

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}
}

QVariant ThemeManager::getIsDark()
{
    Preferences *sp = Instances::sp();
    QVariant choice;
    // Only a stored bool counts; a missing key or a value of another type yields an invalid
    // QVariant, meaning follow the system. Without a store, the remembered choice is cleared as
    // well.
    if (sp && sp->value(kIsDark).isBool())
        choice = sp->value(kIsDark).toBool();
    memory() = choice;
    return choice;
}

QVariant ThemeManager::currentChoice()
{
    return memory();
}

void ThemeManager::setIsDark(const QVariant &choice)
{
    // Null and invalid both mean follow the system; any other value is reduced to a bool, so an
    // int 0 becomes false.
    const QVariant normal = (choice.isValid() && !choice.isNull()) ? QVariant(choice.toBool()) : QVariant();
    memory() = normal;
    if (Preferences *sp = Instances::sp()) {
        if (normal.isValid())
            sp->setValue(kIsDark, normal.toBool());
        else
            sp->remove(kIsDark);
    }
    // Fired even without a preferences store, so the theme still changes for the session.
    Instances::eventBus()->fireChangeTheme(normal);
}

ThemeData ThemeManager::getThemeData(bool isDark)
{
    ThemeData t;
    t.dark = isDark;
    // The dark theme's primary is a lighter tone of the same hue: dark text on it, and it as text
    // on the dark page, both stay readable.
    t.primary = argb(isDark ? 0xFF8E90D0 : 0xFF6668AB);
    t.secondary = argb(0xFFFF9881);
    t.onSecondary = Qt::black;
    t.primaryVariant = argb(0xFF3700B3);
    t.accent = argb(0xFFFF9881);
    // Splash is a copy of secondary with its alpha set to 0.27; secondary, onSecondary,
    // primaryVariant and accent are the same in both themes.
    t.splash = t.secondary;
    t.splash.setAlphaF(0.27f);
    if (isDark) {
        t.onPrimary = Qt::black;
        t.error = argb(0xFFCF6679);
        t.onError = Qt::black;
        t.background = argb(0xFF121212);
        t.onBackground = Qt::white;
        t.surface = argb(0xFF121212);
        t.onSurface = Qt::white;
        t.secondaryVariant = argb(0xFF03DAC6);
        t.pageBackground = Qt::black;
        t.text = Qt::white;
        t.secondaryText = argb(0xB3FFFFFF);
        t.disabled = argb(0x62FFFFFF);
        t.icon = Qt::white;
        t.divider = argb(0x1FFFFFFF);
    } else {
        t.onPrimary = Qt::white;
        t.error = argb(0xFFB00020);
        t.onError = Qt::white;
        t.background = Qt::white;
        t.onBackground = Qt::black;
        t.surface = Qt::white;
        t.onSurface = Qt::black;
        t.secondaryVariant = argb(0xFF018786);
        t.pageBackground = argb(0xFFF1F2F7);
        t.text = argb(0xDD000000);
        t.secondaryText = argb(0x99000000);
        t.disabled = argb(0x61000000);
        t.icon = argb(0x8A000000);
        t.divider = argb(0x1F000000);
    }
    return t;
}
