/*
 * Drives the colours views see: the user's choice, or the system preference when there is none,
 * picks a target theme, and a 200 ms animation blends from the colours on screen to it. setChoice
 * and SystemColorScheme::changed both lead to retarget, which starts a fade only when light versus
 * dark flips; each animation step rebuilds the shown theme and emits colorsChanged.
 */
#include "core/theme_state.h"
#include "core/event_bus.h"
#include "core/system_color_scheme.h"

#include <QFontDatabase>
#include <QQmlEngine>

namespace {
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

ThemeData mixTheme(const ThemeData &a, const ThemeData &b, double t)
{
    // Starting from b gives non-colour fields such as dark their target value. The list holds all
    // twenty colour members; a colour left out would sit at the target without fading.
    ThemeData out = b;
    QColor ThemeData::*colors[] = {
        &ThemeData::primary,       &ThemeData::onPrimary,      &ThemeData::secondary,    &ThemeData::onSecondary,
        &ThemeData::error,         &ThemeData::onError,        &ThemeData::background,   &ThemeData::onBackground,
        &ThemeData::surface,       &ThemeData::onSurface,      &ThemeData::primaryVariant, &ThemeData::secondaryVariant,
        &ThemeData::pageBackground, &ThemeData::splash,        &ThemeData::accent,       &ThemeData::text,
        &ThemeData::secondaryText, &ThemeData::disabled,       &ThemeData::icon,         &ThemeData::divider};
    for (auto member : colors)
        out.*member = mix(a.*member, b.*member, t);
    return out;
}
}

ThemeState::ThemeState(QObject *parent)
    : QObject(parent)
    , m_system(new SystemColorScheme(this))
{
    m_animation.setDuration(200);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { step(v.toDouble()); });
    connect(m_system, &SystemColorScheme::changed, this, &ThemeState::retarget);
    connect(EventBus::instance(), &EventBus::changeTheme, this, &ThemeState::setChoice);
    // currentChoice is only what was last read or written, so it may still be invalid here and
    // start-up follows the system until reload runs.
    m_choice = ThemeManager::currentChoice();
    // Shown equals target, so the first frame has no fade; m_from is set only by retarget.
    m_target = m_shown = ThemeManager::getThemeData(m_choice.isValid() ? m_choice.toBool() : m_system->prefersDark());
}

ThemeState *ThemeState::instance()
{
    static ThemeState *state = new ThemeState();
    return state;
}

ThemeState *ThemeState::create(QQmlEngine *, QJSEngine *)
{
    // The instance is never deleted; C++ ownership keeps the QML engine from destroying it.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

QString ThemeState::fontFamily() const
{
    // Looked up once per process.
    static const QString family = QFontDatabase::families().contains(QStringLiteral("Ubuntu"))
                                      ? QStringLiteral("Ubuntu")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

void ThemeState::reload()
{
    // setChoice may start a fade; it is stopped at once and the target shown instead.
    setChoice(ThemeManager::getIsDark());
    // Nothing was shown yet in the old colours: the window's first frame has the stored theme.
    m_animation.stop();
    m_shown = m_target;
    emit colorsChanged();
}

void ThemeState::setChoice(const QVariant &choice)
{
    const QVariant normal = (choice.isValid() && !choice.isNull()) ? QVariant(choice.toBool()) : QVariant();
    // An unchanged choice emits nothing, yet retarget still runs.
    if (normal != m_choice) {
        m_choice = normal;
        emit choiceChanged();
    }
    retarget();
}

void ThemeState::retarget()
{
    const bool wantDark = m_choice.isValid() ? m_choice.toBool() : m_system->prefersDark();
    // Following a dark system and then choosing dark explicitly changes the choice but not the
    // colours, so no fade starts.
    if (wantDark == m_target.dark)
        return;
    // Taking the shown colours rather than the old target lets a change during a fade turn back
    // smoothly from what is on screen.
    m_from = m_shown;
    m_target = ThemeManager::getThemeData(wantDark);
    m_animation.stop();
    m_animation.start();
}

void ThemeState::step(double t)
{
    m_shown = mixTheme(m_from, m_target, t);
    emit colorsChanged();
}
