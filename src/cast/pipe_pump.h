#pragma once
#include "cast/cast_relay.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>

class QTcpSocket;

/// Moves a pipe's bytes to a socket as fast as the socket drains, holding at most a bounded
/// amount in the socket's buffer, and closes the connection when the pipe is finished (the end
/// of a body without a length). The pipe is closed when the socket goes, so its writer stops.
class PipePump : public QObject
{
    Q_OBJECT
public:
    PipePump(RelayStream stream, QTcpSocket *socket);
    ~PipePump() override;

    /// Bytes the socket may hold unsent before the pump waits for it.
    static constexpr qint64 socketBound = 256 * 1024;

private:
    void pump();
    void wake();

    std::shared_ptr<BoundedPipe> m_pipe;
    std::shared_ptr<void> m_job;
    QPointer<QTcpSocket> m_socket;
    std::shared_ptr<std::atomic_bool> m_wakePending = std::make_shared<std::atomic_bool>(false);
};
