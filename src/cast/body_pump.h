#pragma once
#include "cast/cast_relay.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

class QIODevice;
class QTcpSocket;

/// Moves an answer's body to a socket as fast as the socket drains, holding at most a bounded
/// amount in the socket's buffer, and closes the connection after the body (the relay answers
/// with "Connection: close"; a streamed body has no length). The body is a file window read as
/// it goes, or a pipe filled by another thread, which is closed when the socket goes so that
/// its writer stops.
class BodyPump : public QObject
{
    Q_OBJECT
public:
    BodyPump(RelayStream stream, QTcpSocket *socket);
    BodyPump(std::unique_ptr<QIODevice> device, QTcpSocket *socket);
    ~BodyPump() override;

    /// Bytes the socket may hold unsent before the pump waits for it.
    static constexpr qint64 socketBound = 256 * 1024;

private:
    void watch(QTcpSocket *socket);
    void pump();
    [[nodiscard]] QByteArray next(qsizetype maxSize);
    [[nodiscard]] bool exhausted() const;

    std::shared_ptr<BoundedPipe> m_pipe;
    std::shared_ptr<void> m_job;
    std::unique_ptr<QIODevice> m_device;
    QPointer<QTcpSocket> m_socket;
    std::shared_ptr<std::atomic_bool> m_wakePending = std::make_shared<std::atomic_bool>(false);
    bool m_done = false;
};
