/*
 * A mutex-guarded byte queue with a fixed capacity. write waits on m_room until take frees space
 * or close ends the wait. After each appended part and at finish, the notify callback runs outside
 * the lock. close also drops the callback, so a closed pipe notifies no one.
 */
#include "cast/bounded_pipe.h"

BoundedPipe::BoundedPipe(qsizetype capacity)
    : m_capacity(capacity)
{
}

bool BoundedPipe::write(const char *data, qsizetype size)
{
    while (size > 0) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_closed || m_data.size() < m_capacity; });
        if (m_closed)
            return false;
        // Writes in parts no larger than the free room. With capacity 100 and 80 bytes buffered, a
        // 50-byte write puts 20 in now and waits for room for the other 30.
        const qsizetype part = qMin(size, m_capacity - m_data.size());
        m_data.append(data, part);
        m_highWater = qMax(m_highWater, m_data.size());
        data += part;
        size -= part;
        lock.unlock();
        notify();
    }
    return true;
}

void BoundedPipe::finish(bool failed)
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_failed = failed;
    }
    notify();
}

QByteArray BoundedPipe::take(qsizetype maxSize)
{
    const std::lock_guard lock(m_mutex);
    QByteArray out = m_data.left(maxSize);
    m_data.remove(0, out.size());
    m_room.notify_all();
    return out;
}

void BoundedPipe::close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_notify = nullptr;
    }
    m_room.notify_all();
}

void BoundedPipe::setNotify(std::function<void()> notify)
{
    const std::lock_guard lock(m_mutex);
    m_notify = std::move(notify);
}

void BoundedPipe::notify()
{
    std::function<void()> call;
    {
        // The callback is copied under the lock and called after the lock is released, so it runs
        // without holding the mutex.
        const std::lock_guard lock(m_mutex);
        call = m_notify;
    }
    if (call)
        call();
}

bool BoundedPipe::finished() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

bool BoundedPipe::failed() const
{
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

bool BoundedPipe::closed() const
{
    const std::lock_guard lock(m_mutex);
    return m_closed;
}

qsizetype BoundedPipe::buffered() const
{
    const std::lock_guard lock(m_mutex);
    return m_data.size();
}

qsizetype BoundedPipe::highWater() const
{
    const std::lock_guard lock(m_mutex);
    return m_highWater;
}
