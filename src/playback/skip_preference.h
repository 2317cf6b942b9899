#pragma once
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

/// The preference "autoSkip" for views: what the player skips without asking ("ask", the
/// default: nothing; "openings"; "openingsAndEndings").
class SkipPreference : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The index of the choice in force within `labels`.
    Q_PROPERTY(int choice READ choice WRITE setChoice NOTIFY choiceChanged)
    /// The choices as a menu shows them.
    Q_PROPERTY(QStringList labels READ labels CONSTANT)

public:
    static SkipPreference *instance();
    static SkipPreference *create(class QQmlEngine *, class QJSEngine *);

    /// The values of the preference, in the order of `labels`.
    [[nodiscard]] static const QStringList &values();
    [[nodiscard]] int choice() const;
    void setChoice(int choice);
    [[nodiscard]] QStringList labels() const;

signals:
    void choiceChanged();

private:
    SkipPreference() = default;
};
