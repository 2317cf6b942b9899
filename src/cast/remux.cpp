/*
 * Copies the video and audio packets of an input stream, without re-encoding, into MPEG-TS,
 * Matroska or fragmented MP4, and writes the muxer's output into a BoundedPipe through a custom
 * AVIO context. RemuxJob starts a thread that runs remuxInto and owns the pipe shared with that
 * thread. Closing the pipe stops the work from both ends: writeToPipe fails and the interrupt
 * callback aborts blocking input reads. remuxInto marks the pipe finished when the copy ends,
 * whether it succeeded or not, so the reader knows no more bytes will come.
 */
#include "cast/remux.h"
#include "core/log.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <memory>
#include <vector>

namespace {
// Size of the AVIO buffer; the muxer hands writeToPipe at most this many bytes at a time.
constexpr int kIoBufferSize = 64 * 1024;

struct InputCloser {
    // avformat_close_input frees the context and its own input I/O.
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext *context) const
    {
        // The AVIO context is ours, not the muxer's, so it is freed here before the format
        // context; the buffer is taken from pb, since libav may replace the buffer it was given.
        if (context->pb) {
            av_freep(&context->pb->buffer);
            avio_context_free(&context->pb);
        }
        avformat_free_context(context);
    }
};
struct PacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;

QString avError(int code)
{
    // Zeroed, so the text ends even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

const char *muxerName(RemuxFormat format)
{
    switch (format) {
    case RemuxFormat::MpegTs:
        return "mpegts";
    case RemuxFormat::Matroska:
        return "matroska";
    case RemuxFormat::FragmentedMp4:
        return "mp4";
    }
    // Reached only for values outside the enum; the same fallback is used by remuxMime and
    // remuxExtension.
    return "mpegts";
}

int writeToPipe(void *opaque, uint8_t *data, int size)
{
    // A failed write, such as on a closed pipe, returns AVERROR_EXIT, so the muxer fails and
    // copyPackets reports that the reader left.
    return static_cast<BoundedPipe *>(opaque)->write(reinterpret_cast<const char *>(data), size) ? size : AVERROR_EXIT;
}

int interrupted(void *opaque)
{
    // Nonzero makes libav abort a blocking input operation, which happens once the pipe is closed.
    return static_cast<BoundedPipe *>(opaque)->closed() ? 1 : 0;
}

// Opens the input, bounded in time and stoppable through the pipe.
Input openInput(const RemuxRequest &request, BoundedPipe &pipe, QString &error)
{
    AVFormatContext *raw = avformat_alloc_context();
    raw->interrupt_callback = {interrupted, &pipe};
    AVDictionary *options = nullptr;
    // rw_timeout is in microseconds: a read or write that stalls for 15 seconds fails.
    av_dict_set(&options, "rw_timeout", "15000000", 0);
    // On failure avformat_open_input frees the context, so raw is not freed here.
    const int opened = avformat_open_input(&raw, request.input.toUtf8().constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = QStringLiteral("cannot open the stream: ") + avError(opened);
        return nullptr;
    }
    Input input(raw);
    // On failure, input is destroyed on return and closes the context.
    if (const int found = avformat_find_stream_info(raw, nullptr); found < 0) {
        error = QStringLiteral("cannot read the stream: ") + avError(found);
        return nullptr;
    }
    if (request.startMs > 0) {
        // Positions count from the stream's own start (an HLS stream's first stamp is seldom 0).
        const int64_t origin = raw->start_time != AV_NOPTS_VALUE ? raw->start_time : 0;
        // Trace: origin 1.4 s (1400000 µs) and startMs 90000 give target 1400000 + 90000000 =
        // 91400000.
        const int64_t target = origin + av_rescale(request.startMs, AV_TIME_BASE, 1000);
        // Stream -1 means AV_TIME_BASE units; a maximum of target selects a point at or before it,
        // and a failure only logs and keeps the start.
        if (const int sought = avformat_seek_file(raw, -1, INT64_MIN, target, target, 0); sought < 0)
            qCWarning(lcCast).noquote() << "remux cannot seek, starts at the beginning:" << avError(sought);
    }
    return input;
}

// An output stream for each video and audio stream of the input; -1 for the others.
std::vector<int> copyStreams(AVFormatContext *input, AVFormatContext *output)
{
    // Example: input streams video, subtitle, audio give the map {0, -1, 1}.
    std::vector<int> map(input->nb_streams, -1);
    int next = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters *parameters = input->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream *stream = avformat_new_stream(output, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
            return {};
        // Cleared so the output muxer chooses a tag valid for its own container.
        stream->codecpar->codec_tag = 0;
        map[i] = next++;
    }
    // Empty when the input has no video or audio; on a copy failure it is empty too, and runRemux
    // reports both the same way.
    return next > 0 ? map : std::vector<int>{};
}

Output openOutput(RemuxFormat format, BoundedPipe &pipe)
{
    AVFormatContext *raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, muxerName(format), nullptr) < 0)
        return nullptr;
    Output output(raw);
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    // Write-only (flag 1) with the pipe as opaque data and no read or seek callbacks.
    raw->pb = avio_alloc_context(buffer, kIoBufferSize, 1, &pipe, nullptr, writeToPipe, nullptr);
    if (!raw->pb) {
        // The context was not made, so the buffer still belongs to this function.
        av_free(buffer);
        return nullptr;
    }
    // Marked as not seekable, since the pipe cannot seek back for the muxer.
    raw->pb->seekable = 0;
    // Tells libav that pb belongs to the caller; OutputCloser frees it.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    return output;
}

// Copies packets, moved so that the first one read starts the output at 0.
QString copyPackets(AVFormatContext *input, AVFormatContext *output, const std::vector<int> &map)
{
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    int64_t origin = AV_NOPTS_VALUE;  // in AV_TIME_BASE units
    while (true) {
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR_EOF)
            return {};
        if (read < 0)
            return QStringLiteral("stream read failed: ") + avError(read);
        // Packets of streams not in the map, including streams found after the map was built, are
        // dropped.
        const int index = packet->stream_index < int(map.size()) ? map[packet->stream_index] : -1;
        if (index < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVRational from = input->streams[packet->stream_index]->time_base;
        const AVRational to = output->streams[index]->time_base;
        // dts is preferred, since it rises in read order; pts is used when there is no dts.
        const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (origin == AV_NOPTS_VALUE && stamp != AV_NOPTS_VALUE)
            origin = av_rescale_q(stamp, from, AV_TIME_BASE_Q);
        // Origin is converted back into this stream's time base: origin 10 s gives a shift of
        // 900000 in 1/90000 and 480000 in 1/48000.
        const int64_t shift = origin == AV_NOPTS_VALUE ? 0 : av_rescale_q(origin, AV_TIME_BASE_Q, from);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        av_packet_rescale_ts(packet.get(), from, to);
        packet->stream_index = index;
        // The input byte position means nothing in the output.
        packet->pos = -1;
        // The interleaving writer takes the packet's data and leaves the packet empty for the next
        // read.
        if (const int written = av_interleaved_write_frame(output, packet.get()); written < 0)
            return written == AVERROR_EXIT ? QStringLiteral("the reader left") : avError(written);
    }
}

QString runRemux(const RemuxRequest &request, BoundedPipe &pipe)
{
    QString error;
    Input input = openInput(request, pipe, error);
    if (!input)
        return error;
    Output output = openOutput(request.format, pipe);
    if (!output)
        return QStringLiteral("cannot make the output");
    const std::vector<int> map = copyStreams(input.get(), output.get());
    if (map.empty())
        return QStringLiteral("the stream has no video or audio");
    AVDictionary *options = nullptr;
    if (request.format == RemuxFormat::FragmentedMp4)
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (header < 0)
        return QStringLiteral("cannot start the output: ") + avError(header);
    error = copyPackets(input.get(), output.get(), map);
    // The trailer is written even after a copy error, and the flush pushes the buffered bytes into
    // the pipe before the pipe is finished.
    av_write_trailer(output.get());
    avio_flush(output->pb);
    return error;
}
}

QByteArray remuxMime(RemuxFormat format)
{
    switch (format) {
    case RemuxFormat::MpegTs:
        return "video/mp2t";
    case RemuxFormat::Matroska:
        return "video/x-matroska";
    case RemuxFormat::FragmentedMp4:
        return "video/mp4";
    }
    return "video/mp2t";
}

QString remuxExtension(RemuxFormat format)
{
    switch (format) {
    case RemuxFormat::MpegTs:
        return QStringLiteral("ts");
    case RemuxFormat::Matroska:
        return QStringLiteral("mkv");
    case RemuxFormat::FragmentedMp4:
        return QStringLiteral("mp4");
    }
    return QStringLiteral("ts");
}

QString remuxInto(const RemuxRequest &request, BoundedPipe &pipe)
{
    const QString error = runRemux(request, pipe);
    // A closed pipe means the reader ended the remux, so that error is not logged.
    if (!error.isEmpty() && !pipe.closed())
        qCWarning(lcCast).noquote() << "remux of" << request.input << "failed:" << error;
    // Marks the pipe finished and passes whether the remux failed.
    pipe.finish(!error.isEmpty());
    return error;
}

RemuxJob::RemuxJob(RemuxRequest request, qsizetype bound)
    : m_pipe(std::make_shared<BoundedPipe>(bound))
    , m_thread([request = std::move(request), pipe = m_pipe] { (void)remuxInto(request, *pipe); })
{
}

RemuxJob::~RemuxJob()
{
    // Closing first makes a blocked pipe write fail and a blocking input read abort; the join then
    // returns instead of waiting on a full pipe.
    m_pipe->close();
    if (m_thread.joinable())
        m_thread.join();
}
