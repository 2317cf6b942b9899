#include "widgets/pending_load.h"
#include "core/guard.h"

#include <QPointer>

PendingLoad::PendingLoad(QObject *parent)
    : QObject(parent)
{
}

PendingLoad *PendingLoad::start(QCoro::Task<QVariant> task, QObject *parent)
{
    auto *load = new PendingLoad(parent);
    spawn(load->follow(std::move(task)));
    return load;
}

QCoro::Task<> PendingLoad::follow(QCoro::Task<QVariant> task)
{
    QPointer<PendingLoad> self(this);
    try {
        QVariant value = co_await std::move(task);
        if (self)
            finish(Done, value, {});
    } catch (const std::exception &e) {
        if (self)
            finish(Failed, {}, QString::fromUtf8(e.what()));
    } catch (...) {
        if (self)
            finish(Failed, {}, QStringLiteral("unknown error"));
    }
}

void PendingLoad::finish(Status status, const QVariant &value, const QString &error)
{
    m_status = status;
    m_value = value;
    m_error = error;
    emit statusChanged();
}
