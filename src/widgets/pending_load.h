#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// One asynchronous load that a view follows (Loading2Load): running, failed or done.
/// State classes start one per call of their load operation and hand it to the view.
class PendingLoad : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the state classes")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)

public:
    enum Status { Loading, Failed, Done };
    Q_ENUM(Status)

    /// Runs `task`; the load is owned by `parent` (or by the view's engine when none is given).
    static PendingLoad *start(QCoro::Task<> task, QObject *parent = nullptr);

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString error() const { return m_error; }

signals:
    void statusChanged();

private:
    explicit PendingLoad(QObject *parent);
    QCoro::Task<> follow(QCoro::Task<> task);
    void finish(Status status, const QString &error);

    Status m_status = Loading;
    QString m_error;
};
