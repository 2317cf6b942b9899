#pragma once
#include "cast/bounded_pipe.h"

#include <QString>
#include <memory>
#include <thread>

/// A container the relay can make from a stream without re-encoding.
enum class RemuxFormat { MpegTs, Matroska, FragmentedMp4 };

/// The MIME type a renderer is told for `format`.
[[nodiscard]] QByteArray remuxMime(RemuxFormat format);
/// The file extension of `format` ("ts", "mkv", "mp4").
[[nodiscard]] QString remuxExtension(RemuxFormat format);

/// What to remux: an HLS or DASH address (or any input libavformat opens), from a position.
struct RemuxRequest {
    QString input;
    RemuxFormat format = RemuxFormat::MpegTs;
    /// Where to start, in milliseconds of the input (the key frame at or before it).
    qint64 startMs = 0;
};

/// Copies the input's video and audio packets into `format`, written into `pipe` as it goes;
/// blocks (it is a worker thread's body) and stops early when the pipe is closed. Answers why
/// it failed, or nothing. The pipe is finished either way.
[[nodiscard]] QString remuxInto(const RemuxRequest &request, BoundedPipe &pipe);

/// One remux running on its own thread into a bounded pipe; ending the job closes the pipe and
/// waits for the thread.
class RemuxJob
{
public:
    /// Bytes the pipe holds at most: the remux's memory whatever the stream's length.
    static constexpr qsizetype defaultBound = 4 * 1024 * 1024;

    explicit RemuxJob(RemuxRequest request, qsizetype bound = defaultBound);
    ~RemuxJob();
    RemuxJob(const RemuxJob &) = delete;
    RemuxJob &operator=(const RemuxJob &) = delete;

    [[nodiscard]] std::shared_ptr<BoundedPipe> pipe() const { return m_pipe; }

private:
    std::shared_ptr<BoundedPipe> m_pipe;
    std::thread m_thread;
};
