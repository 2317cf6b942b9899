/*
 * Exposes the "autoSkip" preference to QML as a singleton. choice maps the stored string to its
 * index in values, and setChoice stores the string at an index. The engine gets the one instance,
 * owned by C++.
 */
#include "playback/skip_preference.h"
#include "core/instances.h"
#include "core/preferences.h"

#include <QQmlEngine>

namespace {
const QString kKey = QStringLiteral("autoSkip");
}

SkipPreference *SkipPreference::instance()
{
    static SkipPreference *preference = new SkipPreference();
    return preference;
}

SkipPreference *SkipPreference::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps the QML engine from deleting the shared instance.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

const QStringList &SkipPreference::values()
{
    static const QStringList values{QStringLiteral("ask"), QStringLiteral("openings"), QStringLiteral("openingsAndEndings")};
    return values;
}

int SkipPreference::choice() const
{
    const Preferences *prefs = Instances::sp();
    const int index = prefs ? int(values().indexOf(prefs->value(kKey).toString())) : -1;
    // A missing or unknown value reads as 0, which is "ask".
    return qMax(0, index);
}

void SkipPreference::setChoice(int choice)
{
    Preferences *prefs = Instances::sp();
    // An index out of range, or the choice already in force, changes nothing and emits nothing.
    if (!prefs || choice < 0 || choice >= values().size() || choice == this->choice())
        return;
    prefs->setValue(kKey, values().at(choice));
    emit choiceChanged();
}

QStringList SkipPreference::labels() const
{
    return {QStringLiteral("Ask"), QStringLiteral("Openings"), QStringLiteral("Openings and endings")};
}
