#pragma once
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class RequestGate;

/// What views show while AniList asked the catalogue to wait: "AniList is busy, retrying in 20 s".
class CatalogueBusy : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int retryInSeconds READ retryInSeconds NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static CatalogueBusy *create(class QQmlEngine *, class QJSEngine *);
    explicit CatalogueBusy(QObject *parent = nullptr);

    /// Seconds until the catalogue's retry; 0 when none waits.
    [[nodiscard]] int retryInSeconds() const;
    /// The line to show; empty when nothing waits.
    [[nodiscard]] QString text() const;

signals:
    void changed();

private:
    QPointer<RequestGate> m_gate;
};
