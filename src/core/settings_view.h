#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The deployment settings for views.
class SettingsView : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Settings)
    QML_SINGLETON

public:
    using QObject::QObject;
    /// A text setting; empty (and logged once) when missing.
    Q_INVOKABLE QString text(const QString &key) const;
};
