/*
 * Runs one load task as a coroutine and turns its end into a status: Done when it returns, or
 * Failed with the exception's text when it throws. start creates the object and spawns that
 * coroutine right away.
 */
#include "widgets/pending_load.h"
#include "core/guard.h"
#include "core/latest_answer.h"

PendingLoad::PendingLoad(QObject *parent)
    : QObject(parent)
{
}

PendingLoad *PendingLoad::start(QCoro::Task<> task, QObject *parent)
{
    auto *load = new PendingLoad(parent);
    spawn(load->follow(std::move(task)));
    return load;
}

QCoro::Task<> PendingLoad::follow(QCoro::Task<> task)
{
    // The view may drop the load (and with it this object) before the task ends.
    LatestAnswer latest(this);
    const LatestAnswer::Ticket ticket = latest.take();
    try {
        co_await std::move(task);
        if (ticket)
            finish(Done, {});
    } catch (const std::exception &e) {
        if (ticket)
            finish(Failed, QString::fromUtf8(e.what()));
    } catch (...) {
        if (ticket)
            finish(Failed, QStringLiteral("unknown error"));
    }
}

void PendingLoad::finish(Status status, const QString &error)
{
    // The error and the status change together under one statusChanged, which also notifies the
    // error property.
    m_status = status;
    m_error = error;
    emit statusChanged();
}
