#include "cast/body_pump.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QTcpSocket>

BodyPump::BodyPump(RelayStream stream, QTcpSocket *socket)
    : QObject(socket)
    , m_pipe(std::move(stream.pipe))
    , m_job(std::move(stream.job))
{
    // The writer's thread posts to the application object, which outlives every pump; the
    // wake-up then finds the pump through a guard, or finds it gone.
    QPointer<BodyPump> self(this);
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
    watch(socket);
}

BodyPump::BodyPump(std::unique_ptr<QIODevice> device, QTcpSocket *socket)
    : QObject(socket)
    , m_device(std::move(device))
{
    watch(socket);
}

BodyPump::~BodyPump()
{
    // Closed first, so the job's writer stops and its end does not wait for a reader.
    if (m_pipe)
        m_pipe->close();
    m_job.reset();
}

void BodyPump::watch(QTcpSocket *socket)
{
    m_socket = socket;
    connect(socket, &QTcpSocket::bytesWritten, this, &BodyPump::pump);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (m_pipe)
            m_pipe->close();
    });
    pump();
}

QByteArray BodyPump::next(qsizetype maxSize)
{
    return m_pipe ? m_pipe->take(maxSize) : m_device->read(maxSize);
}

bool BodyPump::exhausted() const
{
    return m_pipe ? m_pipe->finished() && m_pipe->buffered() == 0 : m_device->atEnd();
}

void BodyPump::pump()
{
    if (m_done || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    while (m_socket->bytesToWrite() < socketBound) {
        const QByteArray chunk = next(64 * 1024);
        if (chunk.isEmpty()) {
            if (exhausted()) {
                m_done = true;
                m_socket->disconnectFromHost();
            }
            return;
        }
        m_socket->write(chunk);
    }
}
