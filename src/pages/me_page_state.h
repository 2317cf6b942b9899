#pragma once
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

/// The Me page's theme choice: true (dark), false (light) or none (follow the system), read
/// from the ThemeManager and applied through it at once.
class MePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The highlighted theme button: 0 follow the system, 1 light, 2 dark.
    Q_PROPERTY(int selectedButton READ selectedButton NOTIFY choiceChanged)
    /// The installed version and build number joined by ".".
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)

public:
    enum ThemeButton { SystemButton, LightButton, DarkButton };
    Q_ENUM(ThemeButton)

    explicit MePageState(QObject *parent = nullptr);

    /// The choice the theme buttons show: true, false, or invalid to follow the system.
    [[nodiscard]] QVariant choice() const { return m_choice; }
    [[nodiscard]] int selectedButton() const;
    [[nodiscard]] static QString versionText();
    /// The choice of a theme button: none, false, true.
    [[nodiscard]] static QVariant buttonValue(int button);

    /// Reads the current choice of the ThemeManager again (each time the sheet opens).
    Q_INVOKABLE void reload();
    /// Records `value` (true, false, or none for anything else) and re-themes the application.
    void toggleDarkMode(const QVariant &value);
    /// A tap on a theme button.
    Q_INVOKABLE void chooseButton(int button) { toggleDarkMode(buttonValue(button)); }

signals:
    void choiceChanged();
    void versionTextChanged();

private:
    void setChoice(const QVariant &choice);

    QVariant m_choice;
};
