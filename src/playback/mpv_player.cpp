#include "playback/mpv_player.h"
#include "core/app_config.h"
#include "core/log.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QCoro/QCoroSignal>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <mpv/client.h>

namespace {
// Taking the video track up again reads from this far before the position at least.
constexpr double kRetakeVideoFrom = 1.5;

enum Observed : uint64_t { TimePos = 1, Duration, CacheTime, Pause, Speed, Mute, Volume, Width, TrackList, SubDelay, SubVisibility, EofReached, ChapterList };

void onWakeup(void *context)
{
    // Called on an mpv thread: hand over to the player's thread.
    QMetaObject::invokeMethod(static_cast<QObject *>(context), "drainEvents", Qt::QueuedConnection);
}

bool isDecoderProbe(const QByteArray &prefix, const QString &text)
{
    return prefix == "vaapi" || prefix == "vdpau" || text.startsWith(QLatin1String("AVHWDeviceContext"));
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}
}

MpvPlayer::MpvPlayer(const QString &url, const QString &hint, Output output, QObject *parent)
    : MpvPlayer(output, parent)
{
    load(url, hint);
}

MpvPlayer::MpvPlayer(Output output, QObject *parent)
    : MpvPlayer(output, PlaybackLevels{}, parent)
{
}

MpvPlayer::MpvPlayer(Output output, const PlaybackLevels &levels, QObject *parent)
    : MpvPlayer(output, levels, makeCore(output, levels, hardwareDecoding()), parent)
{
}

MpvPlayer::MpvPlayer(Output output, const PlaybackLevels &levels, MpvHandlePtr core, QObject *parent)
    : QObject(parent)
    , m_handle(std::move(core))
    , m_speed(levels.speed)
    , m_muted(levels.muted)
    , m_volume(levels.volume)
{
    if (!m_handle) {
        setOpened(QStringLiteral("The video player could not start"));
        return;
    }
    followCore();
    m_outputReady = output == Output::Null;
}

void MpvPlayer::load(const QString &url, const QString &hint)
{
    if (!unused() || url.isEmpty())
        return;
    m_url = url;
    m_hint = hint;
    emit urlChanged();
    startLoading();
}

void MpvPlayer::loadFile(const QString &path)
{
    if (!unused())
        return;
    m_localFile = true;
    load(path, {});
}

MpvPlayer::~MpvPlayer()
{
    if (m_handle)
        mpv_set_wakeup_callback(m_handle->get(), nullptr, nullptr);
    // Whoever still waits for the opening must not wait for ever.
    setOpened(QStringLiteral("The stream was closed"));
}

bool MpvPlayer::hardwareDecoding()
{
    return AppConfig::flag(QStringLiteral("hardwareDecoding"), true);
}

MpvHandlePtr MpvPlayer::makeCore(Output output, const PlaybackLevels &levels, bool hardwareDecoding)
{
    MpvHandlePtr core = MpvHandle::create();
    if (!core)
        return nullptr;
    mpv_handle *h = core->get();
    // Options rather than properties: the core reports these from its first event on. Only
    // those that differ from the core's own defaults, which leave the audio mixer alone.
    const PlaybackLevels defaults;
    const QByteArray volume = QByteArray::number(std::clamp(levels.volume, 0.0, 100.0));
    const QByteArray speed = QByteArray::number(levels.speed);
    if (levels.volume != defaults.volume)
        mpv_set_option_string(h, "volume", volume.constData());
    if (levels.muted)
        mpv_set_option_string(h, "mute", "yes");
    if (levels.speed != defaults.speed)
        mpv_set_option_string(h, "speed", speed.constData());
    const std::pair<const char *, const char *> options[] = {
        {"vo", output == Output::Null ? "null" : "libmpv"},
        {"ao", output == Output::Null ? "null" : "pulse,alsa,null"},
        {"ytdl", "no"},
        {"idle", "yes"},
        {"keep-open", "yes"},
        {"sid", "no"},
        {"sub-auto", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        // The safe decoders only; where none exists (or the setting is off) decoding stays in software.
        {"hwdec", hardwareDecoding ? "auto-safe" : "no"},
        {"hr-seek", "yes"},
        {"volume-max", "100"},
        {"audio-client-name", "ketra"},
        {"stop-screensaver", "no"},
        {"screenshot-format", "png"},
    };
    for (const auto &[name, value] : options)
        mpv_set_option_string(h, name, value);
    mpv_request_log_messages(h, "error");
    return mpv_initialize(h) < 0 ? nullptr : core;
}

void MpvPlayer::followCore()
{
    mpv_handle *h = m_handle->get();
    mpv_set_wakeup_callback(h, onWakeup, this);
    // Whatever the core said before it had a callback to wake this player.
    QMetaObject::invokeMethod(this, "drainEvents", Qt::QueuedConnection);
    mpv_observe_property(h, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, CacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, Speed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Mute, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(h, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Width, "width", MPV_FORMAT_INT64);
    mpv_observe_property(h, TrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, SubDelay, "sub-delay", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, SubVisibility, "sub-visibility", MPV_FORMAT_FLAG);
    mpv_observe_property(h, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(h, ChapterList, "chapter-list", MPV_FORMAT_NODE);
}

void MpvPlayer::startLoading()
{
    if (m_loadRequested || m_opened || !m_outputReady || m_url.isEmpty())
        return;
    m_loadRequested = true;
    QList<QByteArray> args{"loadfile", m_localFile ? QFile::encodeName(m_url) : m_url.toUtf8(), "replace"};
    // The hint goes with this file only: as a global option it would also apply to subtitle files.
    // Subtitle files are looked for beside local files only, and only under the file's own name.
    if (!m_hint.isEmpty())
        args.append("demuxer-lavf-format=" + m_hint.toUtf8());
    else if (m_localFile)
        args.append("sub-auto=exact");
    qCDebug(lcPlayer).noquote() << "open" << m_url << (m_hint.isEmpty() ? QStringLiteral("without hint") : m_hint);
    command(args);
}

void MpvPlayer::renderItemAttached()
{
    // The core drops its video when a render item lets go while a file plays (the video moved
    // to another window): take it up again in the new one.
    if (m_opened && !hasError()) {
        m_videoToRetake = true;
        retakeVideo();
    }
    m_outputReady = true;
    startLoading();
}

void MpvPlayer::retakeVideo()
{
    // Taking the track up again re-reads the stream from a second back; before that second, the
    // read falls before an HLS stream's start and the file ends. Early on, the track waits until
    // the stream has played past it (the sound goes on meanwhile).
    if (!m_videoToRetake || m_position < kRetakeVideoFrom)
        return;
    m_videoToRetake = false;
    // The option still reads "auto" after the core dropped the track: set it away and back.
    command({"set", "vid", "no"});
    command({"set", "vid", "auto"});
}

void MpvPlayer::noteFrameRendered()
{
    ++m_renderedFrames;
    emit renderedFramesChanged();
    refreshShowing();
}

void MpvPlayer::drainEvents()
{
    if (!m_handle)
        return;
    while (true) {
        mpv_event *event = mpv_wait_event(m_handle->get(), 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_PROPERTY_CHANGE:
            handleProperty(*static_cast<mpv_event_property *>(event->data));
            break;
        case MPV_EVENT_FILE_LOADED:
            setOpened({});
            break;
        case MPV_EVENT_END_FILE:
            handleEndFile(*static_cast<mpv_event_end_file *>(event->data));
            break;
        case MPV_EVENT_LOG_MESSAGE: {
            const auto *message = static_cast<mpv_event_log_message *>(event->data);
            const QString text = QString::fromUtf8(message->text).trimmed();
            qCDebug(lcPlayer).noquote() << "mpv" << message->prefix << text;
            // Probing for a decoder in hardware fails loudly where there is none; it says nothing of the stream.
            if (!isDecoderProbe(message->prefix, text))
                m_lastLogError = text;
            break;
        }
        default:
            break;
        }
    }
}

void MpvPlayer::handleProperty(const mpv_event_property &property)
{
    const bool has = property.format != MPV_FORMAT_NONE && property.data;
    const double number = has && property.format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(property.data) : 0;
    const bool flag = has && property.format == MPV_FORMAT_FLAG && *static_cast<int *>(property.data);
    auto update = [this](auto &member, auto value, void (MpvPlayer::*signal)()) {
        if (member == value)
            return;
        member = value;
        emit(this->*signal)();
    };
    const QByteArray name(property.name);
    if (name == "time-pos") {
        update(m_position, number, &MpvPlayer::positionChanged);
        refreshSubtitleText();
        retakeVideo();
    } else if (name == "duration") {
        update(m_duration, number, &MpvPlayer::durationChanged);
    } else if (name == "demuxer-cache-time") {
        update(m_buffered, number, &MpvPlayer::bufferedChanged);
    } else if (name == "pause") {
        update(m_paused, flag, &MpvPlayer::pausedChanged);
    } else if (name == "speed") {
        update(m_speed, has ? number : 1.0, &MpvPlayer::speedChanged);
    } else if (name == "mute") {
        update(m_muted, flag, &MpvPlayer::mutedChanged);
    } else if (name == "volume") {
        update(m_volume, has ? number : 100.0, &MpvPlayer::volumeChanged);
    } else if (name == "track-list") {
        const QList<MediaTrack> tracks = has && property.format == MPV_FORMAT_NODE ? parseTrackList(*static_cast<mpv_node *>(property.data)) : QList<MediaTrack>();
        update(m_tracks, tracks, &MpvPlayer::tracksChanged);
        refreshSubtitleText();
        refreshShowing();
    } else if (name == "sub-delay") {
        update(m_subtitleDelay, number, &MpvPlayer::subtitleDelayChanged);
        refreshSubtitleText();
    } else if (name == "sub-visibility") {
        update(m_subtitlesVisible, flag, &MpvPlayer::subtitlesVisibleChanged);
        refreshSubtitleText();
    } else if (name == "width") {
        const bool video = has && property.format == MPV_FORMAT_INT64 && *static_cast<int64_t *>(property.data) > 0;
        update(m_hasVideo, video, &MpvPlayer::hasVideoChanged);
    } else if (name == "eof-reached") {
        update(m_ended, flag, &MpvPlayer::endedChanged);
    } else if (name == "chapter-list") {
        const QList<ChapterMark> chapters = has && property.format == MPV_FORMAT_NODE ? parseChapterList(*static_cast<mpv_node *>(property.data)) : QList<ChapterMark>();
        update(m_chapters, chapters, &MpvPlayer::chaptersChanged);
    }
}

void MpvPlayer::handleEndFile(const mpv_event_end_file &end)
{
    if (end.reason != MPV_END_FILE_REASON_ERROR)
        return;
    const QString reason = capitalised(QString::fromUtf8(mpv_error_string(end.error)));
    const QString text = m_lastLogError.isEmpty() ? reason : reason + QStringLiteral(": ") + m_lastLogError;
    qCWarning(lcPlayer).noquote() << "stream failed" << m_url << text;
    if (!m_opened) {
        setOpened(text);
        return;
    }
    m_errorText = text;
    emit errorTextChanged();
}

void MpvPlayer::setOpened(const QString &errorText)
{
    if (m_opened)
        return;
    m_opened = true;
    if (!errorText.isEmpty()) {
        m_errorText = errorText;
        emit errorTextChanged();
    }
    emit openedChanged();
    refreshShowing();
    const QList<OpenedAwaiter *> waiters = std::exchange(m_openWaiters, {});
    for (OpenedAwaiter *waiter : waiters) {
        waiter->result = errorText.isEmpty();
        waiter->waiter.resume();
    }
}

bool MpvPlayer::OpenedAwaiter::await_ready() const noexcept
{
    return player->m_opened;
}

void MpvPlayer::OpenedAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    waiter = handle;
    player->m_openWaiters.append(this);
}

QCoro::Task<bool> MpvPlayer::waitOpened()
{
    // Not a signal wait: a queued signal of a destroyed player would never resume the waiter.
    OpenedAwaiter awaiter{this, false, {}};
    if (m_opened)
        co_return !hasError();
    co_return co_await awaiter;
}

void MpvPlayer::setSubtitles(QList<WebVttCue> cues)
{
    m_cues = CueTrack(std::move(cues));
    refreshSubtitleText();
}

void MpvPlayer::refreshSubtitleText()
{
    const bool overlay = m_subtitlesVisible && selectedTrackId(m_tracks, QStringLiteral("sub")) == 0;
    const QString text = overlay ? m_cues.textAt(qint64(std::llround((m_position - m_subtitleDelay) * 1000))) : QString();
    if (text == m_subtitleText)
        return;
    m_subtitleText = text;
    emit subtitleTextChanged();
}

void MpvPlayer::refreshShowing()
{
    // Once showing, always: overlays made for it stay. Whether an opened stream has a picture
    // to wait for is known once its tracks are listed, which may come just after the opening.
    if (m_showing)
        return;
    const bool video = std::any_of(m_tracks.begin(), m_tracks.end(), [](const MediaTrack &t) { return t.type == QLatin1String("video"); });
    const bool withoutPicture = m_opened && (hasError() || (!m_tracks.isEmpty() && !video));
    if (m_renderedFrames == 0 && !withoutPicture)
        return;
    m_showing = true;
    emit showingChanged();
}

void MpvPlayer::selectAudioTrack(int id)
{
    int64_t track = id;
    setProperty("aid", MPV_FORMAT_INT64, &track);
}

void MpvPlayer::selectSubtitleTrack(int id)
{
    if (id <= 0) {
        command({"set", "sid", "no"});
        return;
    }
    int64_t track = id;
    setProperty("sid", MPV_FORMAT_INT64, &track);
    // A paused core reads the new track's cues only from its next seek on: seek in place. Its
    // cache is dropped first: a seek within the cache finds none of the new track's cues from
    // before the point the cache had reached when the track was chosen, so a subtitle that began
    // earlier stayed blank. (The seek is absolute: the dropped cache takes the position with it.)
    if (m_paused) {
        command({"drop-buffers"});
        command({"seek", QByteArray::number(m_position, 'f', 3), "absolute+exact"});
    }
}

void MpvPlayer::setSubtitlesVisible(bool visible)
{
    int flag = visible;
    setProperty("sub-visibility", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::changeSubtitleDelay(double seconds)
{
    command({"add", "sub-delay", QByteArray::number(seconds)});
}

void MpvPlayer::setSubtitleScale(double scale)
{
    setProperty("sub-scale", MPV_FORMAT_DOUBLE, &scale);
}

QCoro::Task<> MpvPlayer::release()
{
    if (!m_handle)
        co_return;
    mpv_set_wakeup_callback(m_handle->get(), nullptr, nullptr);
    command({"stop"});
    // Ending the core waits for its threads; do it away from the view's thread. (The future is a
    // named value: g++ 12 destroys lambda temporaries inside co_await expressions twice.)
    QFuture<void> ended = QtConcurrent::run([handle = std::move(m_handle)]() mutable { handle.reset(); });
    co_await ended;
}

void MpvPlayer::command(const QList<QByteArray> &args)
{
    if (!m_handle)
        return;
    QList<const char *> argv;
    for (const QByteArray &arg : args)
        argv.append(arg.constData());
    argv.append(nullptr);
    const int status = mpv_command_async(m_handle->get(), 0, argv.data());
    if (status < 0)
        qCWarning(lcPlayer) << "mpv command" << args.first() << "failed:" << mpv_error_string(status);
}

void MpvPlayer::setProperty(const char *name, int format, void *data)
{
    if (m_handle)
        mpv_set_property_async(m_handle->get(), 0, name, mpv_format(format), data);
}

void MpvPlayer::setPaused(bool paused)
{
    int flag = paused;
    setProperty("pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::setSpeed(double speed)
{
    setProperty("speed", MPV_FORMAT_DOUBLE, &speed);
}

void MpvPlayer::setMuted(bool muted)
{
    int flag = muted;
    setProperty("mute", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 100.0);
    setProperty("volume", MPV_FORMAT_DOUBLE, &volume);
}

void MpvPlayer::changeVolume(double delta)
{
    // Relative in the core, so that quick presses add up before the property reports back.
    command({"add", "volume", QByteArray::number(delta)});
}

void MpvPlayer::seekTo(double seconds)
{
    command({"seek", QByteArray::number(std::max(0.0, seconds)), "absolute"});
}

void MpvPlayer::seekBy(double seconds)
{
    command({"seek", QByteArray::number(seconds), "relative"});
}

void MpvPlayer::frameStep(bool back)
{
    command({back ? "frame-back-step" : "frame-step"});
}

void MpvPlayer::saveFrame(const QString &path)
{
    command({"screenshot-to-file", path.toUtf8(), "video"});
}
