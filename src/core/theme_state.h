/*
 * Exposes the current theme to QML as the singleton Theme: each colour is a read-only property
 * backed by the shown ThemeData, and all of them, plus dark, share colorsChanged, so one fade step
 * notifies every binding at once. C++ reaches the object through instance() and QML through
 * create(), which return the same instance, and the constructor is private. The choice changes
 * through the event bus's changeTheme signal or reload(), not through setters here, and the
 * colours follow through retarget and the animation's steps.
 */
#pragma once
#include "core/theme_manager.h"

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

// Only declared here, since the class holds just a pointer to it.
class SystemColorScheme;

/// The theme in force, for views: the root's dark-mode choice applied over the system's
/// preference, with every colour moving over 200 ms when the theme changes.
class ThemeState : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY colorsChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY colorsChanged)
    Q_PROPERTY(QColor background READ background NOTIFY colorsChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor primaryVariant READ primaryVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryVariant READ secondaryVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor splash READ splash NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
    Q_PROPERTY(QColor text READ text NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor disabled READ disabled NOTIFY colorsChanged)
    Q_PROPERTY(QColor icon READ icon NOTIFY colorsChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY colorsChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    static ThemeState *instance();
    // QML's singleton factory; both engine arguments are ignored and the C++ instance is returned.
    static ThemeState *create(class QQmlEngine *, class QJSEngine *);

    /// The root's dark-mode choice: true, false, or invalid to follow the system (views read `dark`).
    [[nodiscard]] QVariant choice() const { return m_choice; }
    // Follows the target, so it flips as soon as a change starts while the colours are still
    // fading; it shares colorsChanged with the colours.
    [[nodiscard]] bool dark() const { return m_target.dark; }
    // Each colour getter reads m_shown, which during a fade lies between m_from and m_target.
    [[nodiscard]] QColor primary() const { return m_shown.primary; }
    [[nodiscard]] QColor onPrimary() const { return m_shown.onPrimary; }
    [[nodiscard]] QColor secondary() const { return m_shown.secondary; }
    [[nodiscard]] QColor onSecondary() const { return m_shown.onSecondary; }
    [[nodiscard]] QColor error() const { return m_shown.error; }
    [[nodiscard]] QColor onError() const { return m_shown.onError; }
    [[nodiscard]] QColor background() const { return m_shown.background; }
    [[nodiscard]] QColor onBackground() const { return m_shown.onBackground; }
    [[nodiscard]] QColor surface() const { return m_shown.surface; }
    [[nodiscard]] QColor onSurface() const { return m_shown.onSurface; }
    [[nodiscard]] QColor primaryVariant() const { return m_shown.primaryVariant; }
    [[nodiscard]] QColor secondaryVariant() const { return m_shown.secondaryVariant; }
    [[nodiscard]] QColor pageBackground() const { return m_shown.pageBackground; }
    [[nodiscard]] QColor splash() const { return m_shown.splash; }
    [[nodiscard]] QColor accent() const { return m_shown.accent; }
    [[nodiscard]] QColor text() const { return m_shown.text; }
    [[nodiscard]] QColor secondaryText() const { return m_shown.secondaryText; }
    [[nodiscard]] QColor disabled() const { return m_shown.disabled; }
    [[nodiscard]] QColor icon() const { return m_shown.icon; }
    [[nodiscard]] QColor divider() const { return m_shown.divider; }
    // Constant for the process: Ubuntu when that family is installed, else the system's general
    // font.
    [[nodiscard]] QString fontFamily() const;

    /// Re-reads the stored choice (start-up, after the preferences store is open) and shows it
    /// at once, without the fade of a change made by the user.
    void reload();

signals:
    // Emitted only when the normalised choice differs from the one held.
    void choiceChanged();
    // Emitted on every animation step and on reload.
    void colorsChanged();

private:
    explicit ThemeState(QObject *parent = nullptr);
    // Reached from the event bus's changeTheme; normalises the choice, then retargets.
    void setChoice(const QVariant &choice);
    // Works out light or dark and starts a fade only when that differs from the current target.
    void retarget();
    // Blends m_from toward m_target at fraction t of the animation.
    void step(double t);

    // Invalid means follow the system; otherwise it holds a bool.
    QVariant m_choice;
    // Owned as a Qt child of this object.
    SystemColorScheme *m_system = nullptr;
    // m_from is where the current fade began, m_target the theme being reached, m_shown what the
    // getters return.
    ThemeData m_from, m_target, m_shown;
    // Runs from 0 to 1 over 200 ms and is restarted by each retarget.
    QVariantAnimation m_animation;
};
