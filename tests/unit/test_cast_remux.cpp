// The relay's remux: adaptive streams of the bundled services copied into one progressive
// container, read back by libavformat.
#include "cast/remux.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavformat/avformat.h>
}

// Registers RemuxFormat with the meta-type system so QTest::addColumn and QFETCH can carry the
// enum through the data-driven rows.
Q_DECLARE_METATYPE(RemuxFormat)

namespace {
// What libavformat reads in a remuxed file.
struct ReadBack {
    QString format;
    QStringList codecs;  // per stream, as "video:h264"
    double containerSeconds = -1;
    double packetSeconds = 0;  // from the first packet's start to the last one's end
};

// Opens the written file, records the demuxer name, the container duration and one "type:codec"
// label per stream, then reads every packet to measure the time they span. If the file cannot be
// opened, the defaults come back: an empty format, containerSeconds -1 and a zero span. The
// comparisons that follow then fail instead of crashing.
ReadBack readBack(const QString &path)
{
    ReadBack out;
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    // Probing fills in the codec parameters and the duration read below; its result is not
    // checked.
    avformat_find_stream_info(context, nullptr);
    out.format = QString::fromLatin1(context->iformat->name);
    // containerSeconds stays -1 when the container reports no duration.
    if (context->duration != AV_NOPTS_VALUE)
        out.containerSeconds = double(context->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters *parameters = context->streams[i]->codecpar;
        out.codecs << QString::fromLatin1(av_get_media_type_string(parameters->codec_type)) + u':'
                          + QString::fromLatin1(avcodec_get_name(parameters->codec_id));
    }
    AVPacket *packet = av_packet_alloc();
    double first = -1;
    double last = 0;
    while (av_read_frame(context, packet) >= 0) {
        // Timestamps count in the packet's own stream time base. For example, pts 1800000 in a
        // 1/90000 base is 20 s.
        const AVRational base = context->streams[packet->stream_index]->time_base;
        // Packets without a pts take no part in the span.
        if (packet->pts != AV_NOPTS_VALUE) {
            const double start = double(packet->pts) * av_q2d(base);
            // first is -1 until a timed packet is seen, and afterwards the earliest start.
            first = first < 0 ? start : qMin(first, start);
            last = qMax(last, start + double(packet->duration) * av_q2d(base));
        }
        av_packet_unref(packet);
    }
    // If no packet had a pts, first is still -1 and qMax makes the span last - 0, that is 0.
    // Otherwise, for example, first 20.0 and last 30.1 give 10.1 s.
    out.packetSeconds = last - qMax(first, 0.0);
    av_packet_free(&packet);
    avformat_close_input(&context);
    return out;
}
}

// All rows share one running services process and one temporary directory, both set up in
// initTestCase.
class TestCastRemux : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServicesProcess> m_services;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        m_services = std::make_unique<ServicesProcess>();
        QVERIFY(m_services->isRunning());
        QVERIFY(m_dir.isValid());
    }

    // Each row gives the source path, the target format, the start offset in ms, the demuxer name
    // libavformat should report, the stream labels and the expected length in seconds.
    void remuxesAdaptiveStreams_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<RemuxFormat>("format");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<QString>("readAs");
        QTest::addColumn<QStringList>("codecs");
        QTest::addColumn<double>("seconds");
        const QStringList hls{QStringLiteral("video:h264"), QStringLiteral("audio:aac")};
        const QString ts = QStringLiteral("mpegts");
        QTest::newRow("hls to ts") << "/media/hls/index.m3u8" << RemuxFormat::MpegTs << 0LL << ts << hls << 30.0;
        // Starting at 20000 ms into the 30 s stream leaves about 10 s to remux.
        QTest::newRow("hls to ts from 20 s") << "/media/hls/index.m3u8" << RemuxFormat::MpegTs << 20000LL << ts << hls << 10.0;
        QTest::newRow("dash to ts") << "/media/dash/manifest.mpd" << RemuxFormat::MpegTs << 0LL << ts << hls << 30.0;
        // Matroska needs the codecs' set-up data in its header: DASH (MP4) carries it, HLS (TS) does not.
        QTest::newRow("dash to matroska") << "/media/dash/manifest.mpd" << RemuxFormat::Matroska << 0LL
                                          << QStringLiteral("matroska,webm") << hls << 30.0;
        // libavformat names its MP4 demuxer with this comma-joined list of aliases.
        QTest::newRow("dash to fragmented mp4") << "/media/dash/manifest.mpd" << RemuxFormat::FragmentedMp4 << 0LL
                                                << QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2") << hls << 30.0;
    }

    void remuxesAdaptiveStreams()
    {
        QFETCH(QString, path);
        QFETCH(RemuxFormat, format);
        QFETCH(qint64, startMs);
        QFETCH(QString, readAs);
        QFETCH(QStringList, codecs);
        QFETCH(double, seconds);
        // The pipe may hold at most 256 KiB; highWater is checked against this below.
        const qsizetype bound = 256 * 1024;
        RemuxJob job({m_services->baseUrl() + path, format, startMs}, bound);
        QByteArray bytes;
        const auto pipe = job.pipe();
        // Each poll takes up to 1 MiB, so the bounded pipe keeps draining and the job can go on
        // writing. The loop ends once the job has finished and nothing is left buffered, with a
        // 120 s limit.
        QVERIFY(TestEnv::waitFor([&] {
            bytes += pipe->take(1 << 20);
            return pipe->finished() && pipe->buffered() == 0;
        }, 120000));
        QVERIFY(!pipe->failed());
        QVERIFY(pipe->highWater() <= bound);
        const QString file = m_dir.filePath(QStringLiteral("out.") + remuxExtension(format));
        TestEnv::writeFile(file, bytes);

        const ReadBack back = readBack(file);
        QCOMPARE(back.format, readAs);
        QCOMPARE(back.codecs, codecs);
        // A start goes back to the start of the segment that holds it (4 s segments here).
        QVERIFY2(back.packetSeconds > seconds - 0.5 && back.packetSeconds < seconds + 4.5,
                 qPrintable(QString::number(back.packetSeconds)));
        // The container's own duration is compared only for MPEG-TS; every format gets the
        // packet-span check. For the "from 20 s" row, both must lie between 9.5 and 14.5 s.
        if (format == RemuxFormat::MpegTs) {
            QVERIFY2(back.containerSeconds > seconds - 0.5 && back.containerSeconds < seconds + 4.5,
                     qPrintable(QString::number(back.containerSeconds)));
        }
    }

    // A stream that cannot be opened ends the pipe as failed, with one log line.
    void failsOnAMissingStream()
    {
        // The test fails if this warning is not printed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^remux of .* failed: cannot open")));
        RemuxJob job({m_services->baseUrl() + QStringLiteral("/media/none/index.m3u8"), RemuxFormat::MpegTs, 0});
        QVERIFY(TestEnv::waitFor([&] { return job.pipe()->finished(); }, 60000));
        QVERIFY(job.pipe()->failed());
        // A failed job leaves nothing in the pipe.
        QCOMPARE(job.pipe()->buffered(), 0);
    }

    // A reader that leaves stops the remux: the job ends without the stream being read through.
    void stopsWhenTheReaderLeaves()
    {
        // Nothing reads this pipe, so the job fills the 64 KiB bound and then has to wait.
        auto job = std::make_unique<RemuxJob>(
            RemuxRequest{m_services->baseUrl() + QStringLiteral("/media/hls/index.m3u8"), RemuxFormat::MpegTs, 0}, 64 * 1024);
        // A buffer exactly at the bound shows the job is stalled on a full pipe.
        QVERIFY(TestEnv::waitFor([&] { return job->pipe()->buffered() == 64 * 1024; }, 60000));
        // The pipe is taken before the job is destroyed so its state can still be checked
        // afterwards.
        const auto pipe = job->pipe();
        job.reset();  // closes and joins
        QVERIFY(pipe->closed());
        QVERIFY(pipe->finished());
        // A remux stopped this way counts as failed, not as a clean finish.
        QVERIFY(pipe->failed());
    }
};

KETRA_TEST_MAIN(TestCastRemux, .coreOnly = true)

#include "test_cast_remux.moc"
