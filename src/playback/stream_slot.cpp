#include "playback/stream_slot.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/web_address.h"

namespace {
const QString kVolume = QStringLiteral("volume");
const QString kMuted = QStringLiteral("muted");
}

StreamSlot::StreamSlot(MpvPlayer::Output output, QObject *parent)
    : QObject(parent)
    , m_output(output)
{
    if (Preferences *prefs = Instances::sp()) {
        m_levels.volume = std::clamp(prefs->value(kVolume).toDouble(100), 0.0, 100.0);
        m_levels.muted = prefs->value(kMuted).toBool(false);
    }
}

void StreamSlot::prepare()
{
    if (!m_spare && !m_stream)
        m_spare = new MpvPlayer(m_output, m_levels, this);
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
    QPointer self(this);
    // Opening from here on, so that a request made while the old stream ends is refused too.
    m_opening = true;
    const QPointer<MpvPlayer> old = std::exchange(m_stream, nullptr);
    emit changed();
    if (old) {
        disconnect(old, nullptr, this, nullptr);
        co_await old->release();
        if (old)
            old->deleteLater();
        if (!self)
            co_return Outcome::Gone;
    }
    const bool refused = !file.isEmpty() && !local && !isWebAddress(file);
    if (file.isEmpty() || refused) {
        if (refused)
            qCWarning(lcPlayer).noquote() << "refused to open an address that is not http or https:" << file;
        m_opening = false;
        emit changed();
        co_return refused ? Outcome::Refused : Outcome::NoAddress;
    }
    MpvPlayer *stream = makeStream(file, hint, local);
    m_stream = stream;
    emit changed();
    const bool opened = co_await stream->waitOpened();
    if (!self || stream != m_stream)
        co_return Outcome::Gone;
    if (!opened)
        qCWarning(lcPlayer).noquote() << "stream did not open:" << stream->errorText();
    m_opening = false;
    follow(stream);
    emit changed();
    co_return opened ? Outcome::Opened : Outcome::Failed;
}

MpvPlayer *StreamSlot::makeStream(const QString &file, const QString &hint, bool local)
{
    MpvPlayer *stream = std::exchange(m_spare, nullptr);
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
    auto changed = [this, player] { keepLevels(player->levels()); };
    connect(player, &MpvPlayer::volumeChanged, this, changed);
    connect(player, &MpvPlayer::mutedChanged, this, changed);
    connect(player, &MpvPlayer::speedChanged, this, changed);
    connect(player, &MpvPlayer::endedChanged, this, [this, player] { emit endedChanged(player->ended()); });
    keepLevels(player->levels());
}

void StreamSlot::keepLevels(const PlaybackLevels &levels)
{
    m_levels = levels;
    Preferences *prefs = Instances::sp();
    if (!prefs)
        return;
    if (prefs->value(kVolume) != QJsonValue(levels.volume))
        prefs->setValue(kVolume, levels.volume);
    if (prefs->value(kMuted) != QJsonValue(levels.muted))
        prefs->setValue(kMuted, levels.muted);
}
