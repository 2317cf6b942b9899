/*
 * Holds the theme choice shown by the Me page's buttons, and writes it to ThemeManager when the
 * user taps a button. The choice is a bool or an invalid QVariant meaning "follow the system".
 */
#include "pages/me_page_state.h"
#include "core/instances.h"
#include "core/theme_manager.h"

namespace {
QVariant normal(const QVariant &value)
{
    // Only a real bool is kept. Anything else, such as the string "true" or the number 1, becomes
    // invalid and so means "follow the system".
    return value.typeId() == QMetaType::Bool ? value : QVariant();
}
}

MePageState::MePageState(QObject *parent)
    : QObject(parent)
    , m_choice(normal(ThemeManager::currentChoice()))
{
    connect(InstancesInfo::instance(), &InstancesInfo::versionTextChanged, this, &MePageState::versionTextChanged);
}

QString MePageState::versionText()
{
    return Instances::versionText();
}

int MePageState::selectedButton() const
{
    if (!m_choice.isValid())
        return SystemButton;
    return m_choice.toBool() ? DarkButton : LightButton;
}

// Any number other than LightButton and DarkButton, including SystemButton, yields an invalid
// value.
QVariant MePageState::buttonValue(int button)
{
    switch (button) {
    case LightButton:
        return false;
    case DarkButton:
        return true;
    default:
        return {};
    }
}

void MePageState::reload()
{
    setChoice(normal(ThemeManager::currentChoice()));
}

void MePageState::toggleDarkMode(const QVariant &value)
{
    setChoice(normal(value));
    // setIsDark is called even when the choice did not change, so ThemeManager always receives the
    // latest tap.
    ThemeManager::setIsDark(m_choice);
}

void MePageState::setChoice(const QVariant &choice)
{
    // The validity is compared as well, so a change between "none" and false is not skipped.
    if (choice == m_choice && choice.isValid() == m_choice.isValid())
        return;
    m_choice = choice;
    emit choiceChanged();
}
