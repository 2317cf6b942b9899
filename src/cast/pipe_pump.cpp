#include "cast/pipe_pump.h"

#include <QCoreApplication>
#include <QTcpSocket>

PipePump::PipePump(RelayStream stream, QTcpSocket *socket)
    : QObject(socket)
    , m_pipe(std::move(stream.pipe))
    , m_job(std::move(stream.job))
    , m_socket(socket)
{
    connect(socket, &QTcpSocket::bytesWritten, this, &PipePump::pump);
    connect(socket, &QTcpSocket::disconnected, this, [this] { m_pipe->close(); });
    // The writer's thread posts to the application object, which outlives every pump; the
    // wake-up then finds the pump through a guard, or finds it gone.
    QPointer<PipePump> self(this);
    auto pending = m_wakePending;
    m_pipe->setNotify([self, pending] {
        if (pending->exchange(true))
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, pending] {
            pending->store(false);
            if (self)
                self->pump();
        }, Qt::QueuedConnection);
    });
    pump();
}

PipePump::~PipePump()
{
    // Closed first, so the job's writer stops and its end does not wait for a reader.
    m_pipe->close();
    m_job.reset();
}

void PipePump::pump()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (m_socket->bytesToWrite() < socketBound) {
        const QByteArray chunk = m_pipe->take(64 * 1024);
        if (chunk.isEmpty()) {
            if (m_pipe->finished() && m_pipe->buffered() == 0)
                m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(chunk);
    }
}
