#pragma once
#include <QByteArray>
#include <condition_variable>
#include <functional>
#include <mutex>

/// A byte buffer of bounded size between one writer thread and one reader: the writer waits
/// while it is full, so a producer runs only as far ahead of its reader as the bound allows.
class BoundedPipe
{
public:
    explicit BoundedPipe(qsizetype capacity);

    /// Writer side: appends `data`, waiting for room; false once the pipe is closed.
    bool write(const char *data, qsizetype size);
    /// Writer side: no more bytes will come (`failed` when the producer gave up).
    void finish(bool failed = false);
    /// Reader side: takes up to `maxSize` bytes without waiting.
    [[nodiscard]] QByteArray take(qsizetype maxSize);
    /// Reader side: the reader is gone; a waiting writer returns false.
    void close();

    /// Called (on the writer's thread) after each write and at the finish; the reader posts
    /// itself a wake-up from it.
    void setNotify(std::function<void()> notify);

    [[nodiscard]] bool finished() const;
    [[nodiscard]] bool failed() const;
    [[nodiscard]] bool closed() const;
    /// Bytes waiting for the reader.
    [[nodiscard]] qsizetype buffered() const;
    [[nodiscard]] qsizetype capacity() const { return m_capacity; }
    /// The most bytes ever waiting at once.
    [[nodiscard]] qsizetype highWater() const;

private:
    void notify();

    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    QByteArray m_data;
    qsizetype m_highWater = 0;
    bool m_finished = false;
    bool m_failed = false;
    bool m_closed = false;
    std::function<void()> m_notify;
};
