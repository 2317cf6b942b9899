#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// Where a tap opens the player: a record and the episode to start at.
class PlayerRoute
{
    Q_GADGET
    QML_VALUE_TYPE(playerRoute)
    /// The record to play (a MediaRecord handle); null when there is nothing to open.
    Q_PROPERTY(QObject *record MEMBER record)
    /// The episode to start at; 0 lets the history say.
    Q_PROPERTY(int pos MEMBER pos)

public:
    QObject *record = nullptr;
    int pos = 0;
    friend bool operator==(const PlayerRoute &, const PlayerRoute &) = default;
};
