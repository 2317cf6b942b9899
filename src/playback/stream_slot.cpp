/*
 * Holds the player of one output and the stream it plays. prepare readies a spare player ahead of
 * time, either from the core reserve for render items or by making a core on a worker thread.
 * openStream releases the old stream, checks the address, waits for any core still being made,
 * then loads the file into the spare or into a new player. Volume and mute follow the player in
 * use and are saved to the preferences. m_opening lets only one open run at a time.
 */
#include "playback/stream_slot.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/web_address.h"
#include "playback/core_reserve.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString kVolume = QStringLiteral("volume");
const QString kMuted = QStringLiteral("muted");
}

StreamSlot::StreamSlot(MpvPlayer::Output output, QObject *parent)
    : QObject(parent)
    , m_output(output)
    , m_levels(storedLevels())
{
}

StreamSlot::~StreamSlot()
{
    // The next player page finds a core ready again.
    if (m_output == MpvPlayer::Output::RenderItem)
        CoreReserve::fill();
}

PlaybackLevels StreamSlot::storedLevels()
{
    PlaybackLevels levels;
    if (Preferences *prefs = Instances::sp()) {
        // The stored volume is clamped to 0–100. Without preferences the levels stay at their
        // defaults.
        levels.volume = std::clamp(prefs->value(kVolume).toDouble(100), 0.0, 100.0);
        levels.muted = prefs->value(kMuted).toBool(false);
    }
    return levels;
}

void StreamSlot::prepare()
{
    // With a spare, a stream or a core already on the way, it only signals.
    if (m_spare || m_stream || m_coreMade.isRunning()) {
        emit changed();
        return;
    }
    // Only render-item output draws on the reserve. Other outputs, or an empty reserve, get a core
    // made on a worker thread.
    if (MpvHandlePtr core = m_output == MpvPlayer::Output::RenderItem ? CoreReserve::take(m_levels) : nullptr) {
        m_spare = new MpvPlayer(m_output, m_levels, std::move(core), this);
    } else {
        // Making a core takes milliseconds that the page's first frame and requests need more.
        connect(&m_coreMade, &QFutureWatcherBase::finished, this, &StreamSlot::adoptCore, Qt::UniqueConnection);
        m_coreMade.setFuture(QtConcurrent::run(&MpvPlayer::makeCore, m_output, m_levels, MpvPlayer::hardwareDecoding()));
    }
    emit changed();
}

void StreamSlot::adoptCore()
{
    const QFuture<MpvHandlePtr> made = m_coreMade.future();
    // Does nothing when a spare already exists or the task has no result.
    if (m_spare || !made.isFinished() || made.resultCount() == 0)
        return;
    MpvHandlePtr core = made.result();
    // From here the core lives as long as its player, not as long as the finished task.
    m_coreMade.setFuture(QFuture<MpvHandlePtr>());
    m_spare = new MpvPlayer(m_output, m_levels, std::move(core), this);
    emit changed();
}

QCoro::Task<StreamSlot::Outcome> StreamSlot::open(QString file, QString hint)
{
    return openStream(std::move(file), std::move(hint), false);
}

QCoro::Task<StreamSlot::Outcome> StreamSlot::openFile(QString path)
{
    return openStream(std::move(path), {}, true);
}

QCoro::Task<StreamSlot::Outcome> StreamSlot::openStream(QString file, QString hint, bool local)
{
    if (m_opening)
        co_return Outcome::Busy;
    // Lets each step after a co_await tell whether the slot was destroyed meanwhile.
    QPointer self(this);
    // Opening from here on, so that a request made while the old stream ends is refused too.
    m_opening = true;
    // The stream is cleared first, so views see none while the old player releases.
    const QPointer<MpvPlayer> old = std::exchange(m_stream, nullptr);
    if (old) {
        emit changed();
        // The old player's level and end signals stop reaching the slot from here.
        disconnect(old, nullptr, this, nullptr);
        co_await old->release();
        // The old player may be deleted during the release, which leaves this pointer null.
        if (old)
            old->deleteLater();
        if (!self)
            co_return Outcome::Gone;
    }
    // Addresses must pass isWebAddress; local paths are not checked.
    const bool refused = !file.isEmpty() && !local && !isWebAddress(file);
    if (file.isEmpty() || refused) {
        if (refused)
            qCWarning(lcPlayer).noquote() << "refused to open an address that is not http or https:" << file;
        m_opening = false;
        emit changed();
        co_return refused ? Outcome::Refused : Outcome::NoAddress;
    }
    // Waits for a core already being made, so that it becomes the spare rather than a second core
    // being made.
    if (m_coreMade.isRunning()) {
        co_await m_coreMade.future();
        if (!self)
            co_return Outcome::Gone;
        adoptCore();
    }
    MpvPlayer *stream = makeStream(file, hint, local);
    m_stream = stream;
    emit changed();
    const bool opened = co_await stream->waitOpened();
    // Reports Gone when the slot is gone or m_stream no longer holds this player.
    if (!self || stream != m_stream)
        co_return Outcome::Gone;
    if (!opened)
        qCWarning(lcPlayer).noquote() << "stream did not open:" << stream->errorText();
    // A stream that failed to open still stays in use and is followed like one that opened.
    m_opening = false;
    follow(stream);
    emit changed();
    co_return opened ? Outcome::Opened : Outcome::Failed;
}

MpvPlayer *StreamSlot::makeStream(const QString &file, const QString &hint, bool local)
{
    MpvPlayer *stream = std::exchange(m_spare, nullptr);
    // A spare that was already used is set aside, and a new player is made instead.
    if (!stream || !stream->unused())
        stream = new MpvPlayer(m_output, m_levels, this);
    if (local)
        stream->loadFile(file);
    else
        stream->load(file, hint);
    return stream;
}

void StreamSlot::follow(MpvPlayer *player)
{
    // Changes of volume, mute or speed all store the player's current levels.
    auto changed = [this, player] { keepLevels(player->levels()); };
    connect(player, &MpvPlayer::volumeChanged, this, changed);
    connect(player, &MpvPlayer::mutedChanged, this, changed);
    connect(player, &MpvPlayer::speedChanged, this, changed);
    connect(player, &MpvPlayer::endedChanged, this, [this, player] { emit endedChanged(player->ended()); });
    // Stored at once, so m_levels and the preferences match the new player from the start.
    keepLevels(player->levels());
}

void StreamSlot::keepLevels(const PlaybackLevels &levels)
{
    m_levels = levels;
    Preferences *prefs = Instances::sp();
    if (!prefs)
        return;
    // Only values that differ are written, so unchanged levels cause no preference write.
    if (prefs->value(kVolume) != QJsonValue(levels.volume))
        prefs->setValue(kVolume, levels.volume);
    if (prefs->value(kMuted) != QJsonValue(levels.muted))
        prefs->setValue(kMuted, levels.muted);
}
